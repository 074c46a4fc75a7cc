// The exact operator and the group closure: group identities over every
// operator of every reference setting (python3-cctbx, data/symmetry/
// build/groups.tsv), orders of rotations and screws worked by hand, the Jones
// text, the rounding of real translations and the closure's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "spacegroups/symmetry.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

ExactOp of(const symtest::Op& o) { return {o.r, o.t}; }

ExactOp read(std::string_view text) {
  Symmetry_Op_Type op;
  Read_Symmetry_Op(text, op);
  return exact_op(op);
}

// Inverse, identity and products of every reference group: x.x^-1 = 1, the
// product agrees with the reference arithmetic, and each group is closed.
TEST(ExactOp, GroupIdentitiesOverEveryReferenceSetting) {
  for (const auto& ref : symtest::reference_groups()) {
    SCOPED_TRACE(ref.hall);
    std::set<ExactOp> group;
    for (const auto& o : ref.ops) group.insert(of(o));
    for (const auto& a : ref.ops) {
      const ExactOp x = of(a);
      EXPECT_EQ(x * inverse(x), kIdentityOp);
      EXPECT_EQ(inverse(x) * x, kIdentityOp);
      EXPECT_EQ(kIdentityOp * x, x);
      EXPECT_GE(op_order(x), 1);
    }
    for (std::size_t i = 0; i < ref.ops.size(); i += 7)
      for (std::size_t j = 0; j < ref.ops.size(); j += 5) {
        const ExactOp p = of(ref.ops[i]) * of(ref.ops[j]);
        EXPECT_EQ(p, of(sgtest::compose(ref.ops[i], ref.ops[j])));
        EXPECT_TRUE(group.contains(p));
      }
    ExactGroup g;
    std::vector<ExactOp> gens(group.begin(), group.end());
    ASSERT_EQ(close_group(gens, g), CloseStatus::Ok);
    EXPECT_EQ(g.n, ref.order);
    EXPECT_EQ(std::set<ExactOp>(g.view().begin(), g.view().end()), group);
  }
}

TEST(ExactOp, OrdersAndTexts) {
  struct Case {
    std::string_view text;
    int order;
  };
  for (const Case& c : std::vector<Case>{{"x,y,z", 1},
                                         {"-x,-y,-z", 2},
                                         {"-y,x,z", 4},
                                         {"-y,x-y,z", 3},
                                         {"x-y,x,z+1/6", 6},   // 6_1: six turns are one whole c
                                         {"-x,y+1/2,-z", 2},   // 2_1: twice is b, a lattice vector
                                         {"x,-y,z+1/2", 2},    // c-glide
                                         {"x+1/4,y,z", 4},
                                         {"x+1/24,y,z", 0},    // a translation of order 24
                                         {"-y+1/2,x,z+1/4", 4}}) {
    SCOPED_TRACE(c.text);
    const ExactOp op = read(c.text);
    EXPECT_EQ(op_order(op), c.order);
    EXPECT_EQ(jones_text(op), c.text);
    EXPECT_EQ(to_symmetry_op(op).Rot, op.Rot);
  }
  // A singular rotation has no inverse.
  EXPECT_EQ(inverse(ExactOp{Mat3<int>{}, {0, 0, 0}}).Rot, Mat3<int>{});
}

TEST(ExactOp, RealTranslationsRoundToTwentyFourths) {
  EXPECT_EQ(to_24ths(0.5f), 12);
  EXPECT_EQ(to_24ths(-0.25f), 18);
  EXPECT_EQ(to_24ths(1.0f / 3.0f), 8);
  EXPECT_EQ(to_24ths(2.999f), 0);
  EXPECT_EQ(to_24ths(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(to_24ths(std::numeric_limits<float>::infinity()), 0);
  EXPECT_EQ(to_24ths(3.0e9f), 0);  // whole cells, beyond the range of int in 24ths
  EXPECT_EQ(from_24ths({12, 6, 8}), (Vec3<float>{0.5f, 0.25f, 1.0f / 3.0f}));
  EXPECT_EQ(reduce_24ths({-1, 24, 49}), (Trans24{23, 0, 1}));
}

TEST(ExactGroup, ClosureLatticesAndFailures) {
  ExactGroup g;
  ASSERT_EQ(close_group(std::vector<ExactOp>{read("-y,x,z"), read("x+1/2,y+1/2,z+1/2")}, g), CloseStatus::Ok);
  EXPECT_EQ(g.n, 8);  // I 4: four rotations, two centrings
  std::array<Trans24, 8> c{};
  const int nc = centring_of(g, c);
  EXPECT_EQ(nc, 1);
  EXPECT_EQ(letter_of_centring(std::span<const Trans24>(c.data(), static_cast<std::size_t>(nc))), 'I');
  const std::vector<Trans24> f = {{12, 12, 0}, {12, 0, 12}, {0, 12, 12}};
  EXPECT_EQ(letter_of_centring(f), 'F');
  EXPECT_EQ(letter_of_centring(std::vector<Trans24>{{6, 0, 0}}), 'Z');
  // A rotation of determinant 2, and a product leaving the entries -3..3.
  EXPECT_EQ(close_group(std::vector<ExactOp>{{{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}}, g), CloseStatus::BadRotation);
  EXPECT_EQ(close_group(std::vector<ExactOp>{{{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}}, g), CloseStatus::BadRotation);
  // Translations of 1/24 along three axes: 24^3 operators, more than the room.
  EXPECT_EQ(close_group(std::vector<ExactOp>{read("x+1/24,y,z"), read("x,y+1/24,z"), read("x,y,z+1/24")}, g),
            CloseStatus::TooLarge);
}

// The closure numbers the rotations it meets, once per thread, and forms the
// products of numbered rotations by look-up; past the table's room it forms
// them one by one. Both give the same groups, element for element and in the
// same order: every reference group closed in a new thread, and again in a
// thread whose table was filled first by the 343 shears x + ay + bz, y + cz,
// z (entries -3..3), each of which closes to a product beyond that range.
struct Closure {
  CloseStatus status = CloseStatus::Ok;
  std::vector<ExactOp> ops;
};

std::vector<Closure> close_references(bool fill_first) {
  std::vector<Closure> out;
  std::thread worker([&] {
    ExactGroup g;
    if (fill_first) {
      for (int a = -3; a <= 3; ++a)
        for (int b = -3; b <= 3; ++b)
          for (int c = -3; c <= 3; ++c) {
            const ExactOp shear{{{{1, a, b}, {0, 1, c}, {0, 0, 1}}}, {0, 0, 0}};
            const CloseStatus st = close_group(std::vector<ExactOp>{shear}, g);
            if ((a != 0 || b != 0 || c != 0) && st != CloseStatus::BadRotation) ADD_FAILURE() << a << b << c;
          }
    }
    for (const auto& ref : symtest::reference_groups()) {
      std::vector<ExactOp> gens;
      for (const auto& o : ref.ops) gens.push_back(of(o));
      Closure c;
      c.status = close_group(gens, g);
      c.ops.assign(g.view().begin(), g.view().end());
      out.push_back(std::move(c));
    }
  });
  worker.join();
  return out;
}

TEST(ExactGroup, ClosureIsTheSameWithAFullRotationTable) {
  const std::vector<Closure> fresh = close_references(false);
  const std::vector<Closure> full = close_references(true);
  const auto& refs = symtest::reference_groups();
  ASSERT_EQ(fresh.size(), refs.size());
  ASSERT_EQ(full.size(), refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    SCOPED_TRACE(refs[i].hall);
    EXPECT_EQ(fresh[i].status, CloseStatus::Ok);
    EXPECT_EQ(static_cast<int>(fresh[i].ops.size()), refs[i].order);
    EXPECT_EQ(full[i].status, fresh[i].status);
    EXPECT_TRUE(full[i].ops == fresh[i].ops);
  }
}

}  // namespace
