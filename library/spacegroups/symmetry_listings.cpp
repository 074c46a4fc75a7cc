// Space-group symmetry: operator lines, operator products, symmetry codes and
// the Wyckoff report. Every line goes through the formatted-text layer; the
// reference symbols are those of the rotation tables.
#include "spacegroups/symmetry_listings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundations/textio_format.h"
#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/maths_sort.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_rotations.h"

namespace tavelox::symmetry {

namespace {

// Turns operators, operator products, symmetry codes and Wyckoff orbits into text, either written
// to a unit or handed back as strings. The writers look up or compute the pieces first and then
// send them through textio::write with fixed column widths, which is why texts are cut or
// blank-filled to a set width here. Products are compared as texts, so they are brought to one
// reduced spelling before the comparison. Only the operator line and the functions that read
// operators deal with the shared error state.
std::string padded(std::string_view s, std::size_t w) {
  std::string out(s.substr(0, std::min(s.size(), w)));
  out.resize(w, ' ');
  return out;
}

// Reduction of the products list: (v + 10) - trunc(v + 10).
float reduce_trunc(float v) noexcept {
  // The shift makes a negative v positive before trunc: -0.25 becomes 9.75 and gives 0.75, and 1.5
  // becomes 11.5 and gives 0.5. This needs v >= -10; below that the result would be negative.
  const float y = v + 10.0f;
  return y - std::trunc(y);
}

}  // namespace

void Write_Symmetry_Op_Line(int unit, int op_number, const Mat3<int>& w, const Vec3<float>& t, float phase,
                            bool magnetic, std::optional<bool> hexagonal) {
  Clear_Error_Symmetry();
  const bool hex = hexagonal.value_or(Hexagonal_Setting_Flag);
  // The axes choose the part of the rotation table that is searched: entries 25 to 36 for
  // hexagonal axes, 1 to 24 otherwise. The same hex value goes to the symbol calls below, so that
  // they agree with this lookup.
  const int k = hex ? detail::find_rotation(w, 25, 36) : detail::find_rotation(w, 1, 24);
  if (k == 0) {
    detail::set_symmetry_error(" Try to re-write your S.O. using a rotational part",
                                hex ? " identical to a S.O. of the space group P 6/m m m"
                                    : " identical to a S.O. of the space group P m -3 m");
    return;
  }
  const int n = detail::text_index_of(k);
  std::string element_ref(40, ' ');
  Element_Symbol_And_H_Number(w, element_ref, hex);
  std::string moment(19, ' ');
  Moment_Text_Of_Rotation(w, moment);
  // Drops any error state left by the two lookups above, so the line is still written and the
  // caller does not see it.
  Clear_Error_Symmetry();
  const std::string element = padded(element_ref, 14);
  // The reference symbol sits in three characters from offset 18 of the element text; the element
  // itself takes the first 14.
  const std::string ref = element_ref.size() > 18 ? element_ref.substr(18, 3) : std::string();
  const std::string op_text = padded(Symmetry_Op_Text_I(w, t), 35);
  std::string seitz;
  Jones_Symbol_From_Index(n, t, seitz, hex);
  textio::write(unit, "(i4,4(a,a))",
                {op_number, " :: ", textio::trim_right(element), " :: ", textio::trim_right(ref), " :: ",
                 textio::trim_right(op_text), " :: ", textio::trim_right(seitz)});
  if (magnetic) {
    const std::string m = padded(moment, hex ? 19 : 13);
    textio::write(unit, "(a,i2,a,a,a,f12.4)", {"      (", op_number, "): ", m, " MPhas: ", phase});
  }
}

void Operator_Product_Text(std::string_view first, std::string_view second, std::string& product,
                           std::optional<bool> reduce) {
  Symmetry_Op_Type a;
  Symmetry_Op_Type b;
  Read_Symmetry_Op(first, a);
  Read_Symmetry_Op(second, b);
  Symmetry_Op_Type p = Symmetry_Op_Product(a, b);
  // With reduction, x,y,z+1/2 times itself has its translation of 1 brought back to 0; with reduce
  // false the full lattice step stays in the text.
  if (reduce.value_or(true)) p.Trans = maths::Reduce_To_Unit_Cell_Vec(p.Trans);
  product = Symmetry_Op_Text_I(p.Rot, p.Trans);
}

void Operator_Products_List(const SpaceGroup_Type& spg, std::string_view op_text, int& n,
                            std::vector<std::string>& list) {
  list.clear();
  n = 0;
  if (textio::is_blank(op_text)) return;
  list.emplace_back(textio::trim(op_text));
  n = 1;
  Symmetry_Op_Type op0;
  Read_Symmetry_Op(op_text, op0);
  Symmetry_Error = false;
  // At least 1, so that the division below holds for a record without centring. The quotient is
  // the number of operators before the centring blocks, capped by the operators actually stored.
  const int nc = std::max(spg.Num_Centring, 1);
  const int m = std::min(spg.Multiplicity / nc, static_cast<int>(spg.Ops.size()));
  const auto text_of = [](const Mat3<int>& r, const Vec3<float>& t) {
    Mat3<float> rf{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) rf[i][j] = static_cast<float>(r[i][j]);
    return std::string(textio::trim(padded(Symmetry_Op_Text_R(rf, t), 40)));
  };
  const auto listed = [&](const std::string& s) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return textio::compare_padded(e, s) == 0; });
  };
  // Starts at 1 because the text already in the list stands for the product with the first
  // operator.
  for (int j = 1; j < m; ++j) {
    const Symmetry_Op_Type& rj = spg.Ops[static_cast<std::size_t>(j)];
    const Symmetry_Op_Type p = Symmetry_Op_Product(rj, op0);
    Vec3<float> t{reduce_trunc(p.Trans[0]), reduce_trunc(p.Trans[1]), reduce_trunc(p.Trans[2])};
    const std::string s = text_of(p.Rot, t);
    if (listed(s)) continue;
    bool seen = false;
    // A product that differs from a listed one by a centring vector is the same coset. With t =
    // (1/2,1/2,0) and the vector (1/2,1/2,1/2) the text tested has the translation (0,0,1/2).
    // Index 0 is left out, as the unshifted text was tested just before.
    for (int c = 1; c < spg.Num_Centring && c < static_cast<int>(spg.Centring_Vectors.size()) && !seen; ++c) {
      const Vec3<float>& cv = spg.Centring_Vectors[static_cast<std::size_t>(c)];
      const Vec3<float> tc{reduce_trunc(t[0] + cv[0]), reduce_trunc(t[1] + cv[1]), reduce_trunc(t[2] + cv[2])};
      seen = listed(text_of(p.Rot, tc));
    }
    if (seen) continue;
    list.push_back(s);
    ++n;
  }
}

void Symmetry_Code_Text(int n, const Vec3<float>& t, std::string& code) {
  code.clear();
  if (n < 1) return;
  code = "_" + std::string(textio::trim(textio::fmt_i(n, 3)));
  std::array<int, 3> d{};
  // Each shift is stored as a digit around 5: n = 3 with t = (-1,1,0) gives 4, 6, 5 and so
  // "_3.465". A shift outside -5 to 4 has no digit and becomes '*'. Read_Symmetry_Code undoes
  // this.
  for (std::size_t i = 0; i < 3; ++i) d[i] = tavelox::nint(t[i]) + 5;
  if (d == std::array<int, 3>{5, 5, 5}) {
    if (code == "_1") code.clear();
    return;
  }
  code += '.';
  for (const int v : d) code += (v >= 0 && v <= 9) ? static_cast<char>('0' + v) : '*';
}

std::string Symmetry_Code_Text(int n, const Vec3<float>& t) {
  std::string code;
  Symmetry_Code_Text(n, t, code);
  return code;
}

void Write_Wyckoff_Positions(const Wyckoff_Type& wyckoff, std::string_view symbol, int unit,
                             std::optional<bool> sort) {
  const int n = std::clamp(wyckoff.Num_Orbits, 0, kMaxWyckoffOrbits);
  if (n == 0) return;
  std::vector<int> keys(static_cast<std::size_t>(n));
  std::vector<int> order(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Keys are copied and order holds orbit numbers counted from 1, so sorting never moves the
    // orbits in the record.
    keys[static_cast<std::size_t>(i)] = wyckoff.Orbits[static_cast<std::size_t>(i)].Num_Points;
    order[static_cast<std::size_t>(i)] = i + 1;
  }
  if (sort.value_or(false)) maths::SORT_I(keys, n, order);
  textio::write(unit, "(/,a,a)", {" => Special Wyckoff Positions for ", textio::trim_right(symbol)});
  textio::write(unit, "(a)", {" "});
  textio::write(unit, "(a)", {"    Multp     Site        Representative Coordinates (centring translations excluded)"});
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  const textio::Format line_format = textio::Format::parse("(a,a,t15,a,t30,a,t50,a,t70,a)");
  for (int r = 1; r <= n; ++r) {
    // Runs through order from its end while the letter falls from the n-th to "a", so the last
    // orbit written gets "a". The substr below throws for a letter number above 27, which limits
    // how far kMaxWyckoffOrbits can be raised.
    const int idx = order[static_cast<std::size_t>(n - r)];
    const int letter = n + 1 - r;
    const Wyckoff_Orbit_Type& orbit = wyckoff.Orbits[static_cast<std::size_t>(std::clamp(idx, 1, n) - 1)];
    std::string multp = textio::fmt_i(orbit.Multp, 3);
    std::string site = padded(kLetters.substr(static_cast<std::size_t>(letter - 1), 1), 12);
    const int points = std::clamp(orbit.Num_Points, 0, kMaxOrbitPoints);
    // Rounds up to three points a line: 4 points need 2 lines, the second holding point 4 and two
    // blank fields. An orbit without points writes only the blank line.
    const int lines = (points + 2) / 3;
    for (int l = 1; l <= lines; ++l) {
      std::array<std::string, 3> p;
      for (int q = 0; q < 3; ++q) {
        const int idx_p = 3 * l - 2 + q;
        p[static_cast<std::size_t>(q)] =
            padded(idx_p <= points ? std::string_view(orbit.Orbit_Points[static_cast<std::size_t>(idx_p - 1)]) : "", 40);
      }
      textio::write(unit, line_format, {"    ", multp, site, p[0], p[1], p[2]});
      // Multiplicity and site appear on the first line of an orbit only; blanks of the same width
      // keep the columns in place.
      multp.assign(multp.size(), ' ');
      site.assign(site.size(), ' ');
    }
    textio::write(unit, "(a)", {" "});
  }
}

}  // namespace tavelox::symmetry
