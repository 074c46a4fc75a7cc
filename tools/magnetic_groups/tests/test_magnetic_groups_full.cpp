// The whole generated table (the gzip copy of magnetic_data.txt): every group
// agrees with spglib's numbers, labels, Litvin number and type and is found by
// each of its numbers, and its binary copy reads back the same. The operators
// of a sample across all families equal spglib's (magnetic_spglib_sample_operators.txt,
// scripts/magnetic_groups/make_spglib_sample_operators.py); every description is
// a group modulo its lattice, its Wyckoff moments follow m' = t det(R) R m and
// span the moments the site's stabiliser allows, and each OG description
// transformed by its OG-BNS transformation gives the BNS operators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numeric>

#include "platform/os/os_files.h"
#include "tools/magnetic_groups/magnetic_groups.h"
#include "tools/magnetic_groups/tests/magnetic_groups_test_support.h"

using namespace magnetic_groups_test;

// Runs each search over all 1651 groups, where a label that is not unique or a search that stops
// too early would return a number other than the reference's.
TEST(MagneticDatabaseFull, AllGroupsAgreeWithSpglibAndAreFound) {
  const auto& db = full_db();
  ASSERT_EQ(db.groups.size(), 1651u);
  for (const auto& ref : spglib_reference()) {
    expect_agrees_with_spglib(db, ref);
    EXPECT_EQ(mg::find_by_litvin(db, ref.litvin), ref.group);
    EXPECT_EQ(mg::find_by_bns_label(db, ref.bns), ref.group);
    EXPECT_EQ(mg::find_by_og_label(db, ref.og), ref.group);
  }
  // Groups the old +-180 window around the Litvin number missed.
  EXPECT_EQ(mg::find_by_litvin(db, 626), mg::find_by_bns_label(db, "47.256"));
  const auto g = mg::find_by_og_label(db, "55.4.444");
  ASSERT_TRUE(g.has_value());
  // The lookup returns a number counted from 1, hence the minus 1. The parentheses keep the macro
  // from splitting the braced list at its commas.
  EXPECT_EQ(db.groups[static_cast<std::size_t>(*g - 1)].og_number, (std::array<int, 3>{55, 4, 444}));
  EXPECT_FALSE(mg::find_by_og_label(db, " 55.4.444").has_value());
}

// Uses the whole-table file reader, which insists on 1651 groups and therefore cannot be given the
// small fixture for a successful read.
TEST(MagneticDatabaseFull, BinaryCopyOfTheWholeTableRoundTrips) {
  const auto& db = full_db();
  const std::string path = platform::os::temporary_folder() + "/mg_full_round_trip.bin";
  ASSERT_TRUE(mg::write_magnetic_binary(db, path).ok);
  mg::Magnetic_Group_Database back;
  const auto r = mg::read_magnetic_binary(path, back);
  std::remove(path.c_str());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(back, db);
}

namespace {

using Vec = std::array<double, 3>;
using Rot = std::array<std::array<int, 3>, 3>;  // rows

// A symmetry operation x -> r x + t, with time_inversion +1 or -1 telling whether it also reverses
// time. The rotation stays in integers, so rotations are compared exactly; only translations need
// a tolerance.
struct Sym_Op {
  Rot r{};
  Vec t{};
  int time_inversion = 1;
};

// Turns the flat column-by-column storage into rows: r[i][j] is m[i + 3 * j], so m[3] becomes row
// 0, column 1. Leaving this out would transpose every matrix.
Rot rows_of(const mg::Matrix_Columns& m) {
  Rot r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) r[i][j] = m[i + 3 * j];
  return r;
}

int det(const Rot& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

Vec times(const Rot& r, const Vec& v) {
  Vec out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
  return out;
}

// The matrix that applies b first and then a. The sums rely on c starting at zero.
Rot product(const Rot& a, const Rot& b) {
  Rot c{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// Membership in the lattice spanned by the listed vectors (a basis and
// centrings, possibly more than three): an integer echelon basis of the
// vectors scaled by their common denominator, then coordinates in it.
class Lattice {
 public:
  explicit Lattice(const std::vector<mg::Lattice_Vector>& list) {
    int d = 1;
    // The common denominator makes all vectors integer, so the elimination below is exact. With
    // (1/2, 1/2, 0) and the three unit vectors, d is 2 and the rows are (1,1,0), (2,0,0), (0,2,0)
    // and (0,0,2).
    for (const auto& v : list) d = std::lcm(d, v.denominator);
    std::vector<std::array<long, 3>> rows;
    for (const auto& v : list) {
      std::array<long, 3> r{};
      for (std::size_t i = 0; i < 3; ++i) r[i] = static_cast<long>(v.numerators[i]) * (d / v.denominator);
      rows.push_back(r);
    }
    std::array<std::array<double, 3>, 3> b{};  // columns = basis vectors
    // Works like Euclid's algorithm on column c: rows are reduced by the row with the smallest
    // entry until a single row has a nonzero entry there, and that row becomes a basis vector.
    // Subtracting whole multiples of one row from another leaves the spanned lattice unchanged.
    for (std::size_t c = 0; c < 3; ++c) {
      for (;;) {
        std::size_t pivot = rows.size();
        int nonzero = 0;
        for (std::size_t k = 0; k < rows.size(); ++k)
          if (rows[k][c] != 0) {
            ++nonzero;
            // The smallest entry as pivot leaves each remainder smaller in size than the pivot, so
            // the entries shrink in every pass and the loop ends.
            if (pivot == rows.size() || std::abs(rows[k][c]) < std::abs(rows[pivot][c])) pivot = k;
          }
        if (nonzero == 0) {
          // No remaining vector reaches along this axis, so the list does not span space. The
          // inverse then stays zero and contains() would accept any vector, so its answers mean
          // something only when valid() is true.
          valid_ = false;
          return;
        }
        if (nonzero == 1) {
          // Dividing by d returns to real lengths. In the example above, column 0 yields (1/2,
          // 1/2, 0), and the final basis has volume 1/2.
          for (std::size_t i = 0; i < 3; ++i) b[i][c] = static_cast<double>(rows[pivot][i]) / d;
          rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(pivot));
          break;
        }
        for (std::size_t k = 0; k < rows.size(); ++k) {
          if (k == pivot || rows[k][c] == 0) continue;
          const long q = rows[k][c] / rows[pivot][c];
          for (std::size_t i = 0; i < 3; ++i) rows[k][i] -= q * rows[pivot][i];
        }
      }
    }
    // Every pivot row removed leaves zeros in its column for the others, so redundant vectors of
    // the list must have become zero rows by now.
    for (const auto& r : rows) valid_ = valid_ && r == std::array<long, 3>{};
    const double v = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                     b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                     b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    volume_ = std::fabs(v);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        // The inverse comes from cofactors with cyclic indices, which carry the alternating signs
        // by themselves. The division uses the signed determinant v, since the absolute volume
        // would flip the inverse of a left-handed basis.
        const std::size_t i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        inv_[i][j] = (b[i1][j1] * b[i2][j2] - b[i1][j2] * b[i2][j1]) / v;
      }
  }
  bool valid() const { return valid_; }
  double volume() const { return volume_; }
  bool contains(const Vec& d) const {
    for (std::size_t i = 0; i < 3; ++i) {
      // The coordinate of d along basis vector i. A lattice vector has whole coordinates; the
      // tolerance absorbs rounding from fractions such as 1/3, while a true half or third stays
      // far outside it.
      const double c = inv_[i][0] * d[0] + inv_[i][1] * d[1] + inv_[i][2] * d[2];
      if (std::fabs(c - std::round(c)) > 1e-6) return false;
    }
    return true;
  }

 private:
  bool valid_ = true;
  double volume_ = 0.0;
  std::array<std::array<double, 3>, 3> inv_{};
};

std::vector<Sym_Op> operators_of(const mg::Magnetic_Group_Database& db, const mg::Magnetic_Group& g,
                                 const mg::Group_Description& d) {
  std::vector<Sym_Op> out;
  for (const auto& op : d.operators) {
    // Point operator numbers count from 1, and hexagonal groups refer to their own table. The same
    // number means different matrices in the two tables, so the choice must be made per group.
    const auto& point = g.hexagonal() ? db.hex_point_ops[static_cast<std::size_t>(op.point - 1)]
                                      : db.point_ops[static_cast<std::size_t>(op.point - 1)];
    Sym_Op s{rows_of(point.matrix), {}, op.time_inversion};
    for (std::size_t i = 0; i < 3; ++i) s.t[i] = static_cast<double>(op.translation[i]) / op.denominator;
    out.push_back(s);
  }
  return out;
}

// The listed operator equal to (r, t, time inversion) modulo the lattice, or -1.
int find_operator(const std::vector<Sym_Op>& ops, const Lattice& lattice, const Sym_Op& x) {
  for (std::size_t k = 0; k < ops.size(); ++k)
    if (ops[k].r == x.r && ops[k].time_inversion == x.time_inversion &&
        lattice.contains({x.t[0] - ops[k].t[0], x.t[1] - ops[k].t[1], x.t[2] - ops[k].t[2]}))
      return static_cast<int>(k);
  return -1;
}

// Calls f with the group number counted from 1. The OG description is visited only for type 4.
template <typename F>
void for_each_description(const mg::Magnetic_Group_Database& db, F f) {
  for (std::size_t k = 0; k < db.groups.size(); ++k) {
    const auto& g = db.groups[k];
    f(static_cast<int>(k + 1), g, g.bns, "BNS");
    if (g.magnetic_type == 4) f(static_cast<int>(k + 1), g, g.og, "OG");
  }
}

}  // namespace

TEST(MagneticDatabaseFull, SampleOfAllFamiliesHasSpglibOperators) {
  const auto& db = full_db();
  const auto ops = spglib_operators("magnetic_spglib_sample_operators.txt");
  ASSERT_FALSE(ops.empty());
  bool hexagonal = false, cubic = false, type4 = false;
  for (const auto& [g, theirs] : ops) {
    SCOPED_TRACE("group " + std::to_string(g));
    const auto& grp = db.groups[static_cast<std::size_t>(g - 1)];
    EXPECT_EQ(table_operators(db, grp), theirs);
    hexagonal = hexagonal || grp.hexagonal();
    // Space groups 195 to 230 are the cubic ones, so the first OG number tells the family.
    cubic = cubic || grp.og_number[0] >= 195;
    type4 = type4 || grp.magnetic_type == 4;
  }
  // Without this the sample could shrink to a few simple groups and the test would still pass.
  EXPECT_TRUE(hexagonal && cubic && type4);
}

TEST(MagneticDatabaseFull, EveryDescriptionIsAGroupModuloItsLattice) {
  for_each_description(
      full_db(), [](int n, const mg::Magnetic_Group& g, const mg::Group_Description& d, const char* kind) {
        SCOPED_TRACE("group " + std::to_string(n) + " " + kind);
        const Lattice lattice(d.lattice);
        ASSERT_TRUE(lattice.valid());
        const auto ops = operators_of(full_db(), g, d);
        for (std::size_t i = 0; i < ops.size(); ++i) {
          // find_operator returns the first match, so a number below i means that an earlier
          // operator is the same modulo the lattice.
          EXPECT_EQ(find_operator(ops, lattice, ops[i]), static_cast<int>(i)) << "operator " << i + 1 << " repeated";
          for (const auto& b : ops) {
            const auto& a = ops[i];
            // Composition a after b: rotation Ra Rb, translation Ra tb + ta (ta is added on the
            // next line), and the time inversions multiply, so two reversing operators give one
            // that does not reverse.
            Sym_Op ab{product(a.r, b.r), times(a.r, b.t), a.time_inversion * b.time_inversion};
            for (std::size_t c = 0; c < 3; ++c) ab.t[c] += a.t[c];
            if (find_operator(ops, lattice, ab) < 0) {
              ADD_FAILURE() << "a product of operator " << i + 1 << " is not listed";
              // Leaves only this description; the walk goes on with the next, so one broken group
              // yields one report and not thousands.
              return;
            }
          }
        }
      });
}

TEST(MagneticDatabaseFull, WyckoffMomentsFollowTheOperatorsAndSpanWhatTheSiteAllows) {
  // Generic coordinates and moment parameters: the image of the first
  // position under (R, t) with time inversion s is a listed position, whose
  // moment is s det(R) R m; the stabiliser's projector trace is the number
  // of free moment components, the rank of the site's moment matrix.
  const Vec xyz{0.1173, 0.2459, 0.3361}, moment{0.7131, -0.4217, 1.1923};
  for_each_description(
      full_db(), [&](int n, const mg::Magnetic_Group& g, const mg::Group_Description& d, const char* kind) {
        const Lattice lattice(d.lattice);
        const auto ops = operators_of(full_db(), g, d);
        for (const auto& site : d.sites) {
          SCOPED_TRACE("group " + std::to_string(n) + " " + kind + " site " + site.letter);
          std::vector<Vec> r, m;
          for (const auto& p : site.positions) {
            Vec x = times(rows_of(p.xyz), xyz);
            for (std::size_t i = 0; i < 3; ++i) x[i] += static_cast<double>(p.translation[i]) / p.denominator;
            r.push_back(x);
            m.push_back(times(rows_of(p.mag), moment));
          }
          ASSERT_FALSE(r.empty());
          int stabiliser = 0, invariant_trace = 0;
          bool ok = true;
          for (const auto& op : ops) {
            Vec x = times(op.r, r[0]);
            for (std::size_t i = 0; i < 3; ++i) x[i] += op.t[i];
            int hits = 0;
            std::size_t j = 0;
            for (std::size_t k = 0; k < r.size(); ++k)
              if (lattice.contains({x[0] - r[k][0], x[1] - r[k][1], x[2] - r[k][2]})) {
                ++hits;
                j = k;
              }
            // Zero hits mean that the orbit is incomplete, and two or more that a position is
            // listed twice modulo the lattice. Either way j would not name one position to compare
            // moments with.
            if (hits != 1) {
              ok = false;
              ADD_FAILURE() << "an image of the first position matches " << hits << " positions";
              break;
            }
            // A moment is an axial vector: it gains the sign of the determinant, and time
            // inversion reverses it once more.
            const int s = op.time_inversion * det(op.r);
            const Vec mm = times(op.r, m[0]);
            for (std::size_t i = 0; i < 3; ++i)
              if (std::fabs(s * mm[i] - m[j][i]) > 1e-9) {
                ok = false;
                ADD_FAILURE() << "the moment of position " << j + 1 << " is not s det(R) R m";
                break;
              }
            // The operator maps the first position onto itself modulo the lattice, so it belongs
            // to the stabiliser and restricts the moment there.
            if (j == 0) {
              ++stabiliser;
              // The mean of these traces over the stabiliser is the dimension of the moments left
              // unchanged. The identity gives 3 and a mirror without time inversion gives -1 * 1 =
              // -1; their mean is (3 - 1) / 2 = 1, the component along the mirror normal.
              invariant_trace += s * (op.r[0][0] + op.r[1][1] + op.r[2][2]);
            }
            if (!ok) break;
          }
          // After an early break the sums cover only part of the operators, so the rank test would
          // be meaningless for this site.
          if (!ok) continue;
          const Rot mag = rows_of(site.positions[0].mag);
          // The rank in exact integers: 3 for a nonzero determinant, otherwise 2 if some 2 by 2
          // minor is nonzero, otherwise 1 if some entry is nonzero, else 0 for a site that allows
          // no moment.
          int rank = det(mag) != 0 ? 3 : 0;
          if (rank == 0) {
            for (std::size_t a = 0; a < 3 && rank < 2; ++a)
              for (std::size_t b = 0; b < 3 && rank < 2; ++b) {
                const std::size_t a1 = (a + 1) % 3, a2 = (a + 2) % 3, b1 = (b + 1) % 3, b2 = (b + 2) % 3;
                if (mag[a1][b1] * mag[a2][b2] - mag[a1][b2] * mag[a2][b1] != 0) rank = 2;
              }
            if (rank == 0) {
              for (const auto& row : mag)
                for (int v : row)
                  if (v != 0) rank = 1;
            }
          }
          // Also protects the remainder and the division below from a zero divisor.
          ASSERT_GT(stabiliser, 0);
          EXPECT_EQ(invariant_trace % stabiliser, 0);
          EXPECT_EQ(rank, invariant_trace / stabiliser);
          if (std::string(kind) == "BNS") {
            // The operators are listed modulo the lattice, so each stands for 1 / volume operators
            // per unit cell. With 8 operators, a stabiliser of 2 and a centred lattice of volume
            // 1/2, the multiplicity is 8 / 2 / 0.5 = 8.
            EXPECT_NEAR(static_cast<double>(ops.size()) / stabiliser / lattice.volume(), site.multiplicity, 1e-9);
          }
        }
      });
}

TEST(MagneticDatabaseFull, OGDescriptionTransformedIsTheBNSOne) {
  // x(BNS) = P^-1 (x(OG) - p): W' = P^-1 W P, w' = P^-1 (w + (W - I) p), P
  // the stored columns and p the stored origin.
  const auto& db = full_db();
  int type4 = 0;
  for (std::size_t k = 0; k < db.groups.size(); ++k) {
    const auto& g = db.groups[k];
    if (g.magnetic_type != 4) continue;
    ++type4;
    SCOPED_TRACE("group " + std::to_string(k + 1));
    const Rot p = rows_of(g.og_bns_matrix);
    const int dp = det(p);
    ASSERT_NE(dp, 0);
    // The adjugate is kept undivided so that the matrix products below stay in integers; the
    // determinant is divided out later.
    Rot adj{};  // P^-1 = adj / det
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        const std::size_t i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        adj[i][j] = p[i1][j1] * p[i2][j2] - p[i1][j2] * p[i2][j1];
      }
    Vec origin{};
    for (std::size_t i = 0; i < 3; ++i)
      origin[i] = static_cast<double>(g.og_bns_origin[i]) / g.og_bns_origin_denominator;
    const Lattice bns_lattice(g.bns.lattice);
    const auto bns = operators_of(db, g, g.bns);
    std::vector<int> hit(bns.size(), 0);
    for (const auto& op : operators_of(db, g, g.og)) {
      // This is the determinant times P^-1 W P, so every entry must be divisible by dp; a
      // remainder means that the transformed rotation is not integral in the BNS basis.
      const Rot wp = product(product(adj, op.r), p);
      Sym_Op image{{}, {}, op.time_inversion};
      bool integral = true;
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
          integral = integral && wp[i][j] % dp == 0;
          image.r[i][j] = wp[i][j] / dp;
        }
      ASSERT_TRUE(integral);
      // Builds w + (W - I) p as W p + w - p; multiplying by the adjugate and dividing by dp then
      // completes P^-1.
      Vec u = times(op.r, origin);
      for (std::size_t i = 0; i < 3; ++i) u[i] += op.t[i] - origin[i];
      const Vec v = times(adj, u);
      for (std::size_t i = 0; i < 3; ++i) image.t[i] = v[i] / dp;
      const int found = find_operator(bns, bns_lattice, image);
      ASSERT_GE(found, 0) << "an OG operator has no BNS image";
      // Marks the image as reached. Several OG operators may share one image, so the loop below
      // asks only that no BNS operator is left out.
      hit[static_cast<std::size_t>(found)] = 1;
    }
    for (std::size_t i = 0; i < hit.size(); ++i) EXPECT_EQ(hit[i], 1) << "BNS operator " << i + 1 << " not reached";
  }
  // Keeps the test from passing on a table in which no group took part.
  EXPECT_GT(type4, 0);
}
