// Lattice symmetry of a cell: the (pseudo-)two-fold axes of the lattice, the
// conventional cell and Bravais lattice that they imply, and the crystal family
// of a parameter set. Angles in degrees, Cartesian frame of the searched cell.
// Method of Y. Le Page, J. Appl. Cryst. 15 (1982) 255; errors in Cell_Error.
#include <cmath>

#include "crystal/cell.h"
#include "foundations/maths_sort.h"
#include "foundations/maths_special.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/textio_format.h"

namespace tavelox::cell {

namespace {

float dot(const Vec3<float>& p, const Vec3<float>& q) noexcept { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
float norm(const Vec3<float>& p) noexcept { return std::sqrt(dot(p, p)); }

// Linear combination of three basis vectors. Search_Twofold_Axes calls it with direct rows on a,
// b, c and with reciprocal rows on as, bs, cs, so both kinds of row end up in the same Cartesian
// frame.
Vec3<float> combine(const Vec3<int>& u, const Vec3<float>& a, const Vec3<float>& b, const Vec3<float>& c) noexcept {
  Vec3<float> t{};
  const float u0 = static_cast<float>(u[0]), u1 = static_cast<float>(u[1]), u2 = static_cast<float>(u[2]);
  for (int k = 0; k < 3; ++k) t[k] = u0 * a[k] + u1 * b[k] + u2 * c[k];
  return t;
}

// Divides by both lengths, so neither vector may be null.
float cos_between(const Vec3<float>& p, const Vec3<float>& q) noexcept { return dot(p, q) / (norm(p) * norm(q)); }
float angle_between(const Vec3<float>& p, const Vec3<float>& q) noexcept {
  return maths::ArcCos_Deg_sp(cos_between(p, q));
}

bool coprime3(const Vec3<int>& v) noexcept { return maths::Is_Coprime_Vec(v, 3); }

Vec3<int> add(const Vec3<int>& p, const Vec3<int>& q) noexcept { return {p[0] + q[0], p[1] + q[1], p[2] + q[2]}; }

// One conventional axis: its row in the searched basis and its Cartesian vector.
struct Axis {
  // row and v describe the same direction, one in integers and one in Cartesian components. A sign
  // change must reach both, or the determinant taken from the rows would no longer agree with the
  // angles taken from the vectors.
  Vec3<int> row{};
  Vec3<float> v{};
  void negate() noexcept {
    for (int& x : row) x = -x;
    for (float& x : v) x = -x;
  }
};

}  // namespace

// Tries each small direct row u against small reciprocal rows h. A two-fold axis needs a lattice
// row that is normal to a lattice plane, so a pair counts when the two directions agree within tol
// degrees. Hits are collected in found and then copied to list in order of length.
void Search_Twofold_Axes(const Cell_Type& cell, float tol, Lattice_Twofold_List_Type& list) noexcept {
  list = {};
  // The columns of Cr_Orth_cel are the cell edges a, b and c in Cartesian components.
  for (int k = 0; k < 3; ++k) {
    list.a[k] = cell.Cr_Orth_cel[k][0];
    list.b[k] = cell.Cr_Orth_cel[k][1];
    list.c[k] = cell.Cr_Orth_cel[k][2];
  }
  const float vol = cell.Cell_Volume;
  // Cross products divided by the volume give the reciprocal basis: a.as = 1 while b.as = c.as =
  // 0. The integer product u.h used below equals t.s only because of this scaling.
  Vec3<float> as = small_geometry::Vector_Product_sp(list.b, list.c);
  Vec3<float> bs = small_geometry::Vector_Product_sp(list.c, list.a);
  Vec3<float> cs = small_geometry::Vector_Product_sp(list.a, list.b);
  for (int k = 0; k < 3; ++k) {
    as[k] /= vol;
    bs[k] /= vol;
    cs[k] /= vol;
  }

  Lattice_Twofold_List_Type found{};
  int n = 0;
  constexpr Vec3<int> kProbe = {17, 41, 71};
  // u1 stays non-negative because u and -u are the same axis. At most one axis is stored per u, so
  // testing n in these three loop conditions is enough to keep the writes inside the arrays.
  for (int u1 = 2; u1 >= 0 && n < kMaxTwofoldAxes; --u1)
    for (int u2 = 2; u2 >= -2 && n < kMaxTwofoldAxes; --u2)
      for (int u3 = 2; u3 >= -2 && n < kMaxTwofoldAxes; --u3) {
        const Vec3<int> u = {u1, u2, u3};
        if (!maths::Is_Coprime_Vec(u, 2)) continue;
        const Vec3<float> t = combine(u, list.a, list.b, list.c);
        bool stored = false;
        for (int h1 = 2; h1 >= 0 && !stored; --h1)
          for (int h2 = 2; h2 >= -2 && !stored; --h2)
            for (int h3 = 2; h3 >= -2 && !stored; --h3) {
              const Vec3<int> h = {h1, h2, h3};
              if (!maths::Is_Coprime_Vec(h, 2)) continue;
              // The product t.s as an exact integer. The absolute value makes the sign of h
              // irrelevant, and a null u or h gives 0 and drops out on the next line.
              const int m = std::abs(u1 * h1 + u2 * h2 + u3 * h3);
              if (m != 1 && m != 2) continue;
              const Vec3<float> s = combine(h, as, bs, cs);
              // tan(angle) = |t x s| / |t.s|, and |t.s| is m. For a cubic cell u = h = (1,1,0)
              // gives m = 2, a zero cross product and a deviation of 0 degrees.
              const float delta =
                  maths::ArcTan_Deg_sp(norm(small_geometry::Vector_Product_sp(t, s)) / static_cast<float>(m));
              // Written as a negated comparison so that a NaN deviation, as a zero volume can
              // produce, is rejected too.
              if (!(tol >= std::fabs(delta))) continue;
              // Once u is stored every later h for it is a duplicate, so the
              // scan of h ends here as well.
              bool duplicate = false;
              // Parallel rows make the triple product zero whatever the probe is. This matters
              // when u1 = 0, where both (0,1,0) and (0,-1,0) are visited and the second must not
              // be counted again.
              for (int k = 0; k < n && !duplicate; ++k) {
                duplicate = small_geometry::Triple_Product_I(kProbe, u, found.direct_rows[k]) == 0;
              }
              stored = true;
              if (duplicate) continue;
              found.axes[n] = t;
              found.length[n] = norm(t);
              found.direct_rows[n] = u;
              found.reciprocal_rows[n] = h;
              found.dot[n] = m;
              found.deviation[n] = delta;
              ++n;
            }
      }

  std::array<int, kMaxTwofoldAxes> order{};
  if (n > 0) maths::SORT_R(std::span<const float>(found.length.data(), static_cast<std::size_t>(n)), n, order);
  for (int i = 0; i < n; ++i) {
    // The sort returns positions counted from 1, hence the subtraction. Entries of list from n
    // onwards keep the values of the reset at the top.
    const int k = order[i] - 1;
    list.axes[i] = found.axes[k];
    list.length[i] = found.length[k];
    list.direct_rows[i] = found.direct_rows[k];
    list.reciprocal_rows[i] = found.reciprocal_rows[k];
    list.dot[i] = found.dot[k];
    list.deviation[i] = found.deviation[k];
  }
  list.count = n;
  list.tolerance = tol;
}

// The number of axes selects the lattice: 1 monoclinic, 3 orthorhombic or trigonal, 5 tetragonal,
// 7 hexagonal, 9 cubic. Each branch chooses a, b, c and makes them right-handed, then names the
// lattice from the determinant. Failures that return early leave cell untouched.
void Conventional_Cell_From_Twofold(const Lattice_Twofold_List_Type& list, Cell_Type& cell, Mat3<int>& trans,
                                    std::string& bravais, bool& ok, std::optional<float> length_tol) noexcept {
  ok = true;
  trans = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const float tol = list.tolerance;
  const float ltol = length_tol.value_or(0.2f);
  // An angle is within tol of 90 degrees when its cosine is below cos(90 - tol) in size. With tol
  // = 3 the limit is cos 87 = 0.052, so 88 degrees (0.035) passes and 86 degrees (0.070) does not.
  const float cos_perp = maths::Cos_Deg_sp(90.0f - tol);
  auto perpendicular = [cos_perp](const Vec3<float>& p, const Vec3<float>& q) {
    return std::fabs(cos_between(p, q)) < cos_perp;
  };
  auto near = [tol](float theta, float x) { return std::fabs(theta - x) < tol; };
  auto axis = [&list](int i) { return Axis{list.direct_rows[i], list.axes[i]}; };
  // Keeps the index within the arrays whatever count holds.
  const int n = std::clamp(list.count, 0, kMaxTwofoldAxes);

  // The lambdas below capture these by reference, so det() and centring() work on the axes as they
  // stand at the call.
  Axis a{}, b{}, c{};
  auto set_trans = [&]() { trans = {a.row, b.row, c.row}; };
  // Besides filling trans, the result tells two things: its sign is the handedness of a, b, c, and
  // its size is the number of lattice points per conventional cell. It has to be taken again after
  // any axis is negated or replaced.
  auto det = [&]() {
    set_trans();
    return small_geometry::Determinant_3x3_I(trans);
  };
  // The first candidate rows u1, u2 in -3..3, u3 in 0..3 (u3 fastest), free
  // of factors 2 and 3, for which accept says yes.
  auto search_rows = [&list](auto accept, auto on_found) {
    for (int u1 = -3; u1 <= 3; ++u1)
      for (int u2 = -3; u2 <= 3; ++u2)
        for (int u3 = 0; u3 <= 3; ++u3) {
          const Vec3<int> u = {u1, u2, u3};
          if (!coprime3(u)) continue;
          const Vec3<float> v = combine(u, list.a, list.b, list.c);
          // on_found returns true to go on and false to end the whole search.
          if (accept(u, v) && !on_found(u, v)) return;
        }
  };
  // Centring from the sums of rows with a common factor, in the given order.
  auto centring = [&](std::string_view prefix, bool with_b_face) {
    // Meant for a determinant of 2, where one extra lattice point lies halfway along a sum of
    // axes. With a = (0,0,1), b = (1,0,0), c = (1,2,0), the sum b + c = (2,2,0) has the factor 2,
    // so (b + c)/2 is a lattice vector and the cell is A-centred.
    std::string_view kind;
    if (!coprime3(add(b.row, c.row))) {
      kind = ", A-centred cell";
    } else if (!coprime3(add(add(a.row, b.row), c.row))) {
      kind = ", I-centred cell";
    } else if (!coprime3(add(a.row, b.row))) {
      kind = ", C-centred cell";
    } else if (with_b_face && !coprime3(add(c.row, a.row))) {
      kind = ", B-centred cell";
    }
    if (!kind.empty()) {
      bravais.assign(prefix);
      bravais.append(kind);
    }
  };

  // Unlike the other failures, this one does not return: cell and trans are still filled in from
  // the axes found, and ok becomes false on the last line.
  bool monoclinic_error = false;
  if (n == 1) {
    b = axis(0);
    // The search visits 7 x 7 x 4 = 196 rows, so the array can hold every candidate.
    std::array<Axis, 196> cand{};
    int nc = 0;
    search_rows([&](const Vec3<int>&, const Vec3<float>& v) { return perpendicular(v, b.v); },
                [&](const Vec3<int>& u, const Vec3<float>& v) {
                  for (int k = 0; k < nc; ++k) {
                    // Returning true here skips a row parallel to one already kept and lets the
                    // search continue, so any two candidates span the plane normal to b.
                    if (maths::Collinear_I(u, cand[k].row, 3)) return true;
                  }
                  cand[nc++] = Axis{u, v};
                  return nc < static_cast<int>(cand.size());
                });
    if (nc < 2) {
      bravais = "Monoclinic axes a and c not found!";
      ok = false;
      return;
    }
    // a is the shortest candidate and c the next shortest. On equal lengths the one found first
    // wins.
    int ia = 0;
    for (int k = 1; k < nc; ++k) {
      if (norm(cand[k].v) < norm(cand[ia].v)) ia = k;
    }
    int ic = -1;
    for (int k = 0; k < nc; ++k) {
      if (k == ia) continue;
      if (ic < 0 || norm(cand[k].v) < norm(cand[ic].v)) ic = k;
    }
    a = cand[ia];
    c = cand[ic];
    // Handedness is settled first. Then, if beta is acute, b and c are reversed together: two sign
    // changes keep the determinant positive while beta goes from, say, 80 to 100 degrees.
    if (det() < 0) b.negate();
    if (dot(a.v, c.v) > 0.0f) {
      b.negate();
      c.negate();
    }
    const int d = det();
    if (d == 1) {
      bravais = "Monoclinic, primitive cell";
    } else if (d == 2) {
      // The B-face test is left out because a lattice point at (a + c)/2 would mean a row in this
      // plane shorter than c.
      centring("Monoclinic", false);
    } else if (d >= 3) {
      bravais = "Error in monoclinic cell";
      ok = false;
      monoclinic_error = true;
    }
  } else if (n == 3) {
    const float l1 = list.length[0], l2 = list.length[1], l3 = list.length[2];
    // Indices of the shortest and longest axis. Lengths 5, 7, 6 give is = 0 and il = 1, and b
    // takes the remaining index 3 - 0 - 1 = 2. The two agree only when all three lengths are
    // equal, and the list order is then kept.
    const int is = (l3 < l1 && l3 < l2) ? 2 : (l2 < l1 ? 1 : 0);
    const int il = (l3 > l1 && l3 > l2) ? 2 : (l1 < l2 ? 1 : 0);
    if (is == il) {
      a = axis(0);
      b = axis(1);
      c = axis(2);
    } else {
      a = axis(is);
      c = axis(il);
      b = axis(3 - is - il);
    }
    if (perpendicular(a.v, b.v) && perpendicular(b.v, c.v) && perpendicular(c.v, a.v)) {
      // With all angles near 90 degrees, reversing c alone corrects the handedness without
      // changing the shape of the cell.
      if (det() < 0) c.negate();
      const int d = det();
      if (d == 1) {
        bravais = "Orthorhombic, Primitive cell";
      } else if (d == 2) {
        centring("Orthorhombic", true);
      } else if (d >= 3) {
        bravais = "Orthorhombic, F-centred cell";
      }
    } else {
      constexpr std::string_view kFailed = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";
      // th[k] is the angle between the two axes other than k, so pair names the axis that is left
      // out.
      const std::array<float, 3> th = {angle_between(b.v, c.v), angle_between(c.v, a.v), angle_between(a.v, b.v)};
      int pair = -1;
      bool negate_b = false;
      for (int k = 0; k < 3 && pair < 0; ++k) {
        if (near(th[k], 120.0f)) pair = k;
      }
      // Two axes at 60 degrees serve as well, since reversing one of them gives 180 - 60 = 120. An
      // angle of 120 is looked for first, so nothing is reversed needlessly.
      if (pair < 0) {
        for (int k = 0; k < 3 && pair < 0; ++k) {
          if (near(th[k], 60.0f)) pair = k;
        }
        negate_b = pair >= 0;
      }
      if (pair < 0) {
        bravais = kFailed;
        ok = false;
        return;
      }
      // Copies are needed because a and b are overwritten while they are still the source. The
      // third two-fold axis is dropped, and c is searched anew as the first row perpendicular to
      // both.
      Axis na{}, nb{};
      if (pair == 0) {
        na = b;
        nb = c;
      } else if (pair == 1) {
        na = a;
        nb = c;
      } else {
        na = a;
        nb = b;
      }
      if (negate_b) nb.negate();
      a = na;
      b = nb;
      bool have_c = false;
      search_rows(
          [&](const Vec3<int>&, const Vec3<float>& v) { return perpendicular(v, a.v) && perpendicular(v, b.v); },
          [&](const Vec3<int>& u, const Vec3<float>& v) {
            c = Axis{u, v};
            have_c = true;
            return false;
          });
      if (!have_c) {
        bravais = kFailed;
        ok = false;
        return;
      }
      if (det() < 0) c.negate();
      const int d = det();
      if (d == 1) {
        bravais = "Primitive hexagonal cell";
      } else if (d == 3) {
        // Obverse centring puts a lattice point at (2a + b + c)/3, so that sum of rows is
        // divisible by 3. With a = (1,-1,0), b = (0,1,-1), c = (1,1,1) the sum is (3,0,0), which
        // is obverse.
        const Vec3<int> probe = add(add(add(a.row, a.row), b.row), c.row);
        bravais = coprime3(probe) ? "Rhombohedral, reverse setting cell" : "Rhombohedral, obverse setting cell";
      }
    }
  } else if (n == 5) {
    // Four of the five axes lie in one plane in steps of 45 degrees, and the fifth, which makes no
    // such angle, is c. Each 45 or 135 degree pair nominates its shorter member. For in-plane
    // lengths 4, 4, 5.66, 5.66 in that order, the first nominee is axis 0 and the last is axis 1,
    // which become a and b.
    std::array<bool, kMaxTwofoldAxes> in_pair{};
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const float th = angle_between(list.axes[i], list.axes[j]);
        if (!(near(th, 45.0f) || near(th, 135.0f))) continue;
        in_pair[i] = in_pair[j] = true;
        const int nominee = list.length[j] < list.length[i] ? j : i;
        if (first < 0) first = nominee;
        last = nominee;
      }
    // Equal indices mean that every pair nominated the same axis, which leaves no second edge.
    if (first < 0 || last < 0 || first == last) {
      bravais = "Basis vectors a-b not found!";
      ok = false;
      return;
    }
    int ic = -1;
    for (int i = 0; i < n && ic < 0; ++i) {
      if (!in_pair[i]) ic = i;
    }
    if (ic < 0) {
      bravais = "Tetragonal c-axis not found!";
      ok = false;
      return;
    }
    a = axis(first);
    b = axis(last);
    c = axis(ic);
    if (det() < 0) c.negate();
    const int d = det();
    if (d == 1) {
      bravais = "Tetragonal, Primitive cell";
    } else if (d == 2) {
      bravais = "Tetragonal, I-centred cell";
    } else if (d >= 3) {
      bravais = "Error in tetragonal cell";
      ok = false;
      return;
    }
  } else if (n == 7) {
    int ia = -1, ib = -1;
    for (int i = 0; i < n && ia < 0; ++i)
      for (int j = i + 1; j < n && ia < 0; ++j) {
        // The length difference is absolute, in the units of the cell edges, and the first pair
        // that passes is taken.
        if (near(angle_between(list.axes[i], list.axes[j]), 120.0f) &&
            std::fabs(list.length[i] - list.length[j]) < ltol) {
          ia = i;
          ib = j;
        }
      }
    if (ia < 0) {
      ok = false;
      return;
    }
    a = axis(ia);
    b = axis(ib);
    int ic = -1;
    for (int i = 0; i < n && ic < 0; ++i) {
      // Of the remaining axes, c is the one normal to both a and b.
      if (perpendicular(list.axes[i], a.v) && perpendicular(list.axes[i], b.v)) ic = i;
    }
    if (ic < 0) {
      bravais = "The c-axis of a hexagonal cell was not found!";
      ok = false;
      return;
    }
    c = axis(ic);
    if (det() < 0) c.negate();
    const int d = det();
    if (d == 1) {
      bravais = "Hexagonal, Primitive cell";
    } else if (d > 1) {
      bravais = "Hexagonal, centred cell? possible mistake";
    }
  } else if (n == 9) {
    bool found = false;
    for (int i = 0; i < n && !found; ++i)
      for (int j = i + 1; j < n && !found; ++j)
        for (int k = j + 1; k < n && !found; ++k) {
          const Vec3<float>&vi = list.axes[i], &vj = list.axes[j], &vk = list.axes[k];
          const float li = list.length[i], lj = list.length[j], lk = list.length[k];
          // Right angles alone are not enough: in a cube of edge 4, the diagonals a + b and a - b
          // are perpendicular to c as well, but their length of 5.66 against 4 fails the length
          // test.
          if (perpendicular(vi, vj) && perpendicular(vj, vk) && perpendicular(vk, vi) && std::fabs(li - lj) < ltol &&
              std::fabs(lj - lk) < ltol && std::fabs(li - lk) < ltol) {
            a = axis(i);
            b = axis(j);
            c = axis(k);
            found = true;
          }
        }
    if (!found) {
      bravais = "Pseudo-cubic but tolerance too small ... ";
      ok = false;
      return;
    }
    if (det() < 0) c.negate();
    const int d = det();
    if (d == 1) {
      bravais = "Cubic, Primitive cell";
    } else if (d == 2) {
      centring("Cubic", true);
    } else if (d >= 3) {
      bravais = "Cubic, F-centred cell";
    }
  } else {
    bravais.assign("Wrong number of two-fold axes! ");
    // Reports the count as given, not the clamped value.
    bravais.append(textio::fmt_i(list.count, 3));
    ok = false;
    return;
  }

  set_trans();
  // The new cell is built from measured lengths and angles, not idealised ones, so a
  // pseudo-symmetric lattice keeps its small departures from 90 or 120 degrees.
  const Vec3<float> lengths = {norm(a.v), norm(b.v), norm(c.v)};
  const Vec3<float> angles = {angle_between(b.v, c.v), angle_between(c.v, a.v), angle_between(a.v, b.v)};
  Set_Unit_Cell(lengths, angles, cell);
  ok = !monoclinic_error;
}

// Classifies by equalities among the six parameters alone, without any lattice search. The three
// strings are cleared first and stay empty when no family fits, in which case Cell_Error is set.
void Crystal_Family_Of_Cell(const std::array<float, 6>& params, std::string& family, std::string& symbol,
                            std::string& system) noexcept {
  family.clear();
  symbol.clear();
  system.clear();
  auto eq = [](float x, float y) { return std::fabs(x - y) <= 1.0e-4f; };
  const float a = params[0], b = params[1], c = params[2];
  const float al = params[3], be = params[4], ga = params[5];
  // Each count compares the second and third values with the first: lengths 4, 4, 6 give 2, and
  // three equal lengths give 3.
  const int n_len = 1 + (eq(b, a) ? 1 : 0) + (eq(c, a) ? 1 : 0);
  const int n_ang = 1 + (eq(be, al) ? 1 : 0) + (eq(ga, al) ? 1 : 0);
  // Move-assigned from fresh strings: assigning the literals in place trips
  // a false -Wrestrict of g++ 12 at -O3.
  auto set = [&](const char* f, const char* s, const char* y) {
    family = std::string(f);
    symbol = std::string(s);
    system = std::string(y);
  };
  bool error = false;
  if (n_ang == 1) {
    if (n_len == 1) {
      set("Triclinic", "a", "Triclinic");
    } else {
      error = true;
    }
  } else if (n_ang == 2) {
    // The odd angle is gamma here. Angles 90, 90, 120 with a = b are hexagonal, while any other
    // gamma means monoclinic with c as the unique axis.
    if (eq(be, al)) {
      if (eq(ga, 120.0f)) {
        if (eq(b, a)) {
          set("Hexagonal", "h", "Hexagonal");
        } else {
          error = true;
        }
      } else {
        set("Monoclinic", "m", "Monoclinic");
      }
    } else if (eq(al, 90.0f)) {
      set("Monoclinic", "m", "Monoclinic");
    } else {
      error = true;
    }
  } else if (eq(al, 90.0f)) {
    // All angles are 90 degrees, so the lengths decide. With two equal lengths only a = b is
    // accepted, as c must be the four-fold axis: 4, 4, 6 is tetragonal, but 4, 6, 4 is an error.
    if (n_len == 1) {
      set("Orthorhombic", "o", "Orthorhombic");
    } else if (n_len == 2) {
      if (eq(b, a)) {
        set("Tetragonal", "t", "Tetragonal");
      } else {
        error = true;
      }
    } else {
      set("Cubic", "c", "Cubic");
    }
  } else if (n_len == 3) {
    set("Hexagonal", "h", "Trigonal");
  } else {
    // Three equal angles other than 90 degrees need three equal lengths, the rhombohedral case
    // handled just above.
    error = true;
  }
  if (error) set_error(Cell_Error, Cell_Error_Text, " Error obtaining Crystal Familiy");
}

}  // namespace tavelox::cell
