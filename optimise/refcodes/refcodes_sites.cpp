// Refinement codes: site-symmetry constraints of one atom's position (from the
// locations of the symmetry elements of its stabiliser) and of its raw betas
// (a test tensor 17 13 11 7 3 5 summed over the stabiliser's rotations, its
// coincidences classified); where that reading is not invariant under the
// site's operators (settings with the main axis off c), the ties come from the
// null space of the site conditions. Neither routine touches an error state.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "spacegroups/symmetry_elements.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_sites.h"
#include "optimise/refcodes/refcodes_internal.h"

namespace tavelox::refcodes {

namespace {

struct Stabiliser {
  int n = 0;
  std::array<int, 48> ops{};
  std::array<Vec3<float>, 48> trans{};
};

Stabiliser stabiliser_of(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg) {
  Stabiliser s;
  symmetry::Site_Stabilizer_Ops(x, spg, s.n, s.ops, s.trans);
  s.n = std::clamp(s.n, 0, 48);
  return s;
}

bool has(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

// Component of a location, cleaned to blanks, x y z - 2 and left-adjusted;
// empty when it names no coordinate.
std::string clean_component(std::string_view raw) {
  std::string c(raw.substr(0, std::min<std::size_t>(raw.size(), 10)));
  for (char& ch : c)
    if (ch != ' ' && ch != 'x' && ch != 'y' && ch != 'z' && ch != '-' && ch != '2') ch = ' ';
  if (c.find_first_of("xyz") == std::string::npos) return {};
  auto cut_last = [&](char ch) {
    const std::size_t p = c.find(ch);
    if (p != std::string::npos && p + 1 == textio::len_trim(c)) c[p] = ' ';
  };
  cut_last('2');
  cut_last('-');
  return std::string(textio::trim(c));
}

// The first three characters of a component, right-adjusted in three columns.
std::string code_string(std::string_view comp) {
  const std::string_view s = textio::trim_right(comp.substr(0, std::min<std::size_t>(comp.size(), 3)));
  return std::string(3 - s.size(), ' ') + std::string(s);
}

bool one_of(const std::string& s, std::initializer_list<const char*> values) {
  for (const char* v : values)
    if (s == v) return true;
  return false;
}

void put_codes(std::string& line, const std::array<std::string, 3>& str) {
  for (const auto& s : str) line += s + "  ";
}

// ---------------------------------------------------------------------------
// Ties from the null space of the site conditions. The symbols and locations
// of the elements, and the coincidences of the summed test tensor, read the
// ties of settings with the main axis along c; in other settings (a 4-fold
// along a, a 3-fold along b, a hexagonal basis -x,z,y) they can leave a
// coordinate free that the site ties, or tie it with the wrong sign or factor.
// The conditions themselves are exact: (R - I) v = 0 for a shift v of the
// position and R B Rt = B for the betas, with integer R.
// ---------------------------------------------------------------------------

struct Ratio {
  long long num = 0;
  long long den = 1;
};

Ratio ratio(long long num, long long den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const long long g = std::gcd(num, den);
  return g > 1 ? Ratio{num / g, den / g} : Ratio{num, den};
}
Ratio operator-(Ratio a, Ratio b) { return ratio(a.num * b.den - b.num * a.den, a.den * b.den); }
Ratio operator*(Ratio a, Ratio b) { return ratio(a.num * b.num, a.den * b.den); }
Ratio operator/(Ratio a, Ratio b) { return ratio(a.num * b.den, a.den * b.num); }

template <std::size_t N>
using Rat_Row = std::array<Ratio, N>;

// Reduced row echelon form in place; the pivot column of each remaining row.
template <std::size_t N>
std::vector<std::size_t> reduce_rows(std::vector<Rat_Row<N>>& a) {
  std::vector<std::size_t> pivots;
  std::size_t r = 0;
  for (std::size_t c = 0; c < N && r < a.size(); ++c) {
    std::size_t p = r;
    while (p < a.size() && a[p][c].num == 0) ++p;
    if (p == a.size()) continue;
    std::swap(a[r], a[p]);
    const Ratio lead = a[r][c];
    for (auto& v : a[r]) v = v / lead;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i == r || a[i][c].num == 0) continue;
      const Ratio f = a[i][c];
      for (std::size_t k = 0; k < N; ++k) a[i][k] = a[i][k] - f * a[r][k];
    }
    pivots.push_back(c);
    ++r;
  }
  a.resize(r);
  return pivots;
}

// A component fixed (leader -1) or following leader with factor (the leader
// itself has factor 1): the code-and-multiplier form of the module.
struct Tie {
  int leader = -1;
  Ratio factor{};
};

// The ties of the components from integer site conditions (rows of a matrix
// A with A v = 0 for every allowed v). The invariant space is spanned by the
// reduced null-space basis whose leaders are the earliest components, as in
// the element reading (x before y before z, b11 before b12). Where a
// component would follow two leaders at once (no single code can say that)
// the later leaders are fixed, which keeps the atom on its site.
template <std::size_t N>
std::array<Tie, N> ties_from_conditions(const std::vector<std::array<int, N>>& conditions) {
  std::vector<Rat_Row<N>> a;
  for (const auto& c : conditions) {
    Rat_Row<N> row;
    for (std::size_t k = 0; k < N; ++k) row[k] = Ratio{c[k], 1};
    a.push_back(row);
  }
  const std::vector<std::size_t> pivots = reduce_rows(a);
  std::vector<Rat_Row<N>> basis;
  for (std::size_t f = 0; f < N; ++f) {
    if (std::find(pivots.begin(), pivots.end(), f) != pivots.end()) continue;
    Rat_Row<N> v;
    v[f] = Ratio{1, 1};
    for (std::size_t r = 0; r < pivots.size(); ++r) v[pivots[r]] = ratio(-a[r][f].num, a[r][f].den);
    basis.push_back(v);
  }
  std::vector<std::size_t> leaders = reduce_rows(basis);
  for (std::size_t k = 0; k < N; ++k) {
    std::size_t first = basis.size();
    for (std::size_t r = 0; r < basis.size(); ++r) {
      if (basis[r][k].num == 0) continue;
      if (first == basis.size()) {
        first = r;
        continue;
      }
      basis.erase(basis.begin() + static_cast<std::ptrdiff_t>(r));
      leaders.erase(leaders.begin() + static_cast<std::ptrdiff_t>(r));
      --r;
    }
  }
  std::array<Tie, N> ties{};
  for (std::size_t r = 0; r < basis.size(); ++r)
    for (std::size_t k = 0; k < N; ++k)
      if (basis[r][k].num != 0) ties[k] = {static_cast<int>(leaders[r]), basis[r][k]};
  return ties;
}

// The rotations of the stabiliser entries 2 to n that name operators of the group.
std::vector<Mat3<int>> stabiliser_rotations(const Stabiliser& st, const symmetry::SpaceGroup_Type& spg) {
  std::vector<Mat3<int>> rots;
  for (int j = 1; j < st.n; ++j) {
    const int number = st.ops[static_cast<std::size_t>(j)];
    if (number < 1 || number > static_cast<int>(spg.Ops.size())) continue;
    rots.push_back(spg.Ops[static_cast<std::size_t>(number - 1)].Rot);
  }
  return rots;
}

// (R - I) v = 0 for a shift v of the position.
std::vector<std::array<int, 3>> position_conditions(const std::vector<Mat3<int>>& rots) {
  std::vector<std::array<int, 3>> rows;
  for (const auto& r : rots)
    for (int i = 0; i < 3; ++i) rows.push_back({r[i][0] - (i == 0), r[i][1] - (i == 1), r[i][2] - (i == 2)});
  return rows;
}

// R B Rt - B = 0 for the betas b11 b22 b33 b12 b13 b23: an off-diagonal beta
// stands for both of its tensor elements.
constexpr std::array<std::array<int, 2>, 6> kBetaIndex = {{{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}}};

std::vector<std::array<int, 6>> beta_conditions(const std::vector<Mat3<int>>& rots) {
  std::vector<std::array<int, 6>> rows;
  for (const auto& r : rots)
    for (std::size_t e = 0; e < 6; ++e) {
      const int p = kBetaIndex[e][0], q = kBetaIndex[e][1];
      std::array<int, 6> row{};
      for (std::size_t f = 0; f < 6; ++f) {
        const int k = kBetaIndex[f][0], l = kBetaIndex[f][1];
        row[f] = r[p][k] * r[q][l] + (k != l ? r[p][l] * r[q][k] : 0) - (e == f);
      }
      rows.push_back(row);
    }
  return rows;
}

// True when the pattern of codes and multipliers (a code per component, 0 for
// a fixed one) spans the whole space that the ties allow: each code's
// direction satisfies every condition, and there are as many codes as the
// ties have leaders (directions of disjoint components are independent).
template <std::size_t N>
bool pattern_is_site_invariant(const std::array<int, N>& codes, const std::array<float, N>& mult,
                               const std::vector<std::array<int, N>>& conditions, const std::array<Tie, N>& ties) {
  std::vector<int> seen;
  for (std::size_t k = 0; k < N; ++k) {
    if (codes[k] == 0 || std::find(seen.begin(), seen.end(), codes[k]) != seen.end()) continue;
    seen.push_back(codes[k]);
    for (const auto& row : conditions) {
      double s = 0;
      for (std::size_t i = 0; i < N; ++i)
        if (codes[i] == codes[k]) s += row[i] * static_cast<double>(mult[i]);
      if (std::fabs(s) > 1.0e-6) return false;
    }
  }
  std::size_t n_leaders = 0;
  for (std::size_t k = 0; k < N; ++k)
    if (ties[k].leader == static_cast<int>(k)) ++n_leaders;
  return seen.size() >= n_leaders;
}

// Codes and multipliers from the code strings (the strings' reading of the
// site), m1 being the multiplier of x.
void codes_from_strings(const std::array<std::string, 3>& str, Vec3<int>& codes, Vec3<float>& mult) {
  const float m1 = str[0] == "  0" ? 0.0f : mult[0];
  for (int i = 0; i < 3; ++i)
    if (str[i] == "  0") {
      codes[i] = 0;
      mult[i] = 0.0f;
    }
  if (has(str[0], "a")) {
    for (int i = 1; i < 3; ++i) {
      if (has(str[i], "-a")) {
        codes[i] = codes[0];
        mult[i] = -m1;
      } else if (has(str[i], "a")) {
        codes[i] = codes[0];
        mult[i] = has(str[i], "2") ? 2.0f * m1 : (has(str[0], "2") ? 0.5f * m1 : m1);
      }
    }
  } else if (has(str[1], "b") && has(str[2], "b")) {
    codes[2] = codes[1];
    if (str[1] == str[2])
      mult[2] = mult[1];
    else if ((str[1] == "  b" && str[2] == " -b") || (str[1] == " -b" && str[2] == "  b"))
      mult[2] = -mult[1];
  }
  for (int i = 0; i < 3; ++i)
    if (std::fabs(mult[i]) < 0.001f) codes[i] = 0;
}

// The code strings of ties from the site conditions, each leader's locus
// scaled to whole numbers as the strings of the element reading are
// (2x,x,0 gives " 2a" "  a" "  0"; x,1/4,-2x gives "  a" "  0" "-2a").
std::array<std::string, 3> strings_from_ties(const std::array<Tie, 3>& ties) {
  std::array<std::string, 3> str;
  for (std::size_t k = 0; k < 3; ++k) {
    if (ties[k].leader < 0) {
      str[k] = "  0";
      continue;
    }
    long long scale = 1;
    for (const Tie& t : ties)
      if (t.leader == ties[k].leader) scale = std::lcm(scale, t.factor.den);
    const long long n = ties[k].factor.num * (scale / ties[k].factor.den);
    std::string s = n == 1 ? "" : n == -1 ? "-" : std::to_string(n);
    s += static_cast<char>('a' + ties[k].leader);
    str[k] = s.size() < 3 ? std::string(3 - s.size(), ' ') + s : s;
  }
  return str;
}

}  // namespace

void Position_Codes_From_Site(const Vec3<float>& x_in, const symmetry::SpaceGroup_Type& spg, int& count,
                              Vec3<int>& codes, Vec3<float>& mult, std::optional<int> n_stab,
                              std::optional<std::span<const int>> stab_ops,
                              std::optional<std::span<const Vec3<float>>> stab_trans, std::ostream* listing) {
  // A position given outside the cell has images that a search over
  // translations -1..1 misses; its site is the one of the reduced position.
  const Vec3<float> x = maths::Reduce_To_Unit_Cell_Vec(x_in);
  Stabiliser st;
  if (n_stab && stab_ops && stab_trans) {
    const std::size_t k = std::min({static_cast<std::size_t>(std::clamp(*n_stab, 0, 48)), stab_ops->size(),
                                    stab_trans->size()});
    st.n = static_cast<int>(k);
    for (std::size_t i = 0; i < k; ++i) {
      st.ops[i] = (*stab_ops)[i];
      st.trans[i] = (*stab_trans)[i];
    }
  } else {
    st = stabiliser_of(x, spg);
  }

  for (int i = 0; i < 3; ++i)
    if (codes[i] <= 0 && std::fabs(mult[i]) > 0.001f) codes[i] = ++count;

  std::array<std::string, 3> str = {"  x", "  y", "  z"};
  if (listing) {
    std::string line = " => Atom Position:";
    for (int i = 0; i < 3; ++i) line += textio::fmt_f(x[i], 10, 5);
    *listing << '\n' << line << '\n';
  }
  if (st.n < 2) {
    str = {"  a", "  b", "  c"};
  } else {
    if (listing) *listing << " => List of symmetry element of the stabilizer without identity:\n";
    for (int j = 1; j < st.n; ++j) {
      const int number = st.ops[static_cast<std::size_t>(j)];
      if (number < 1 || number > static_cast<int>(spg.Ops.size())) continue;
      const auto& op = spg.Ops[static_cast<std::size_t>(number - 1)];
      Vec3<float> t{};
      for (int i = 0; i < 3; ++i) t[i] = op.Trans[i] + st.trans[static_cast<std::size_t>(j)][i];
      const std::string optext = symmetry::Symmetry_Op_Text_I(op.Rot, t);
      std::string symb(40, ' ');  // the routine writes into the text's own length
      symmetry::Element_Symbol_From_Text(optext, symb);
      symb = std::string(textio::trim_right(symb));
      std::string elem = symb;
      const char* label = "  Ssymb:";
      bool inversion_point = false;
      const std::size_t semi = symb.find(';');
      if (semi != std::string::npos) {
        Mat3<int> rot{};
        Vec3<float> pt{};
        symmetry::Read_Symmetry_Op(std::string_view(symb).substr(semi + 1), 1, rot, &pt, false);
        if (std::fabs(x[0] - pt[0]) + std::fabs(x[1] - pt[1]) + std::fabs(x[2] - pt[2]) < 0.001f) {
          str = {"  0", "  0", "  0"};
          label = "  ssymb:";
          inversion_point = true;
        } else {
          elem = symb.substr(0, semi);
        }
      }
      if (!inversion_point) {
        const std::size_t paren = elem.find(')');
        const std::size_t from = paren == std::string::npos ? 0 : paren + 1;
        const std::size_t blank = elem.find(' ', from);
        const std::size_t c1 = blank == std::string::npos ? std::string::npos : elem.find(',', blank + 1);
        const std::size_t c2 = c1 == std::string::npos ? std::string::npos : elem.find(',', c1 + 1);
        std::array<std::string, 3> comp;
        if (c2 != std::string::npos) {
          comp[0] = clean_component(std::string_view(elem).substr(blank + 1, c1 - blank - 1));
          comp[1] = clean_component(std::string_view(elem).substr(c1 + 1, c2 - c1 - 1));
          comp[2] = clean_component(std::string_view(elem).substr(c2 + 1));
        }
        // A string that already ties or fixes its coordinate is kept. The
        // coordinate's own letter ("  b" for y, "  c" for z) only says that an
        // earlier element left it free, so a later element may still tie it:
        // in P -6 m 2 the mirror m x,y,0 comes before the mirror m x,-x+1,z
        // of the site x,-x,0.
        static const std::array<std::initializer_list<const char*>, 3> kept = {
            std::initializer_list<const char*>{"  0", "  a"},
            std::initializer_list<const char*>{"  0", "  a", " -a", " 2a"},
            std::initializer_list<const char*>{"  0", "  a", "  b", " 2a", " 2b", " -a", " -b"}};
        for (int i = 0; i < 3; ++i) {
          if (comp[i].empty()) {
            str[i] = "  0";
            continue;
          }
          if (!one_of(str[i], kept[i])) str[i] = code_string(comp[i]);
        }
        for (auto& s : str) {
          if (s[2] == 'x') s[2] = 'a';
          else if (s[2] == 'y') s[2] = 'b';
          else if (s[2] == 'z') s[2] = 'c';
        }
      }
      if (listing) {
        Column_Line line;
        line.a("     Operator ").i(j + 1, 2).a(": ").t(20).a(textio::trim_right(optext)).t(55).a(textio::trim_right(symb))
            .t(90).a(label);
        std::string s = line.str();
        put_codes(s, str);
        *listing << s << '\n';
      }
    }
  }

  // The strings' reading holds where it keeps the atom on its site with all
  // the freedom the site leaves, tried on one new code per coordinate;
  // otherwise the ties come from the site conditions themselves.
  const std::vector<std::array<int, 3>> conditions = position_conditions(stabiliser_rotations(st, spg));
  const std::array<Tie, 3> ties = ties_from_conditions(conditions);
  Vec3<int> trial_codes{1, 2, 3};
  Vec3<float> trial_mult{1, 1, 1};
  codes_from_strings(str, trial_codes, trial_mult);
  if (pattern_is_site_invariant<3>(trial_codes, trial_mult, conditions, ties)) {
    codes_from_strings(str, codes, mult);
  } else {
    str = strings_from_ties(ties);
    for (std::size_t i = 0; i < 3; ++i) {
      const Tie& t = ties[i];
      if (t.leader < 0) {
        codes[i] = 0;
        mult[i] = 0.0f;
      } else if (t.leader != static_cast<int>(i)) {
        const auto l = static_cast<std::size_t>(t.leader);
        codes[i] = codes[l];
        mult[i] = static_cast<float>(static_cast<double>(t.factor.num) / static_cast<double>(t.factor.den)) * mult[l];
      }
    }
    for (int i = 0; i < 3; ++i)
      if (std::fabs(mult[i]) < 0.001f) codes[i] = 0;
  }

  if (listing) {
    std::string line = "     Codes positions: ";
    for (int i = 0; i < 3; ++i) line += textio::fmt_i(codes[i], 5);
    *listing << line << '\n';
    line = "     Multipliers    : ";
    for (int i = 0; i < 3; ++i) line += textio::fmt_f(mult[i], 5, 1);
    *listing << line << '\n';
    *listing << "     Codes   string : ( " << str[0] << str[1] << str[2] << " )\n";
  }
}

namespace {

struct Beta_Case {
  char letters[7];
  std::array<float, 6> mult;
};

// The case table, tried in its order; s = s11 s22 s33 s12 s13 s23.
Beta_Case beta_case(const std::array<long long, 6>& s) {
  const long long s11 = s[0], s22 = s[1], s33 = s[2], s12 = s[3], s13 = s[4], s23 = s[5];
  constexpr Beta_Case kFree{"abcdef", {1, 1, 1, 1, 1, 1}};
  if (s11 == s22 && s22 == s33) {
    if (s12 == 0 && s13 == 0 && s23 == 0) return {"aaa000", {1, 1, 1, 0, 0, 0}};
    if (s12 == s13 && s13 == s23) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
    if (s12 == -s13 && s12 == -s23) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
    if (s12 == -s13 && s12 == s23) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
    if (s12 == s13 && s12 == -s23) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    return kFree;
  }
  if (s11 == s22) {
    if (s12 == 0 && s13 == 0 && s23 == 0) return {"aac000", {1, 1, 1, 0, 0, 0}};
    if (s13 == s23 && s13 != 0) return {"aacdee", {1, 1, 1, 1, 1, 1}};
    if (s13 == 0 && s23 == 0 && s12 == s11 / 2) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
    if (s13 == 0 && s23 == 0) return {"aacd00", {1, 1, 1, 1, 0, 0}};
    if (s13 == -s23) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    return kFree;
  }
  if (s11 == s33) {
    if (s12 == s23 && s12 != 0) return {"abaded", {1, 1, 1, 1, 1, 1}};
    if (s12 == 0 && s23 == 0 && s13 != 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
    if (s12 == 0 && s23 == 0) return {"aba000", {1, 1, 1, 0, 0, 0}};
    if (s12 == -s23) return {"abaded", {1, 1, 1, 1, 1, -1}};
    return kFree;
  }
  if (s22 == s33) {
    if (s12 == s13 && s12 != 0) return {"abbddf", {1, 1, 1, 1, 1, 1}};
    if (s12 == 0 && s13 == 0 && s23 != 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
    if (s12 == 0 && s13 == 0) return {"abb000", {1, 1, 1, 0, 0, 0}};
    if (s12 == -s13) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    return kFree;
  }
  if (s12 == 0 && s13 == 0 && s23 != 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
  if (s12 == 0 && s13 == 0 && s23 == 0) return {"abc000", {1, 1, 1, 0, 0, 0}};
  if (s13 == 0 && s23 == 0 && s12 == s11 / 2) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
  if (s13 == 0 && s23 == 0 && s12 == s22 / 2) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
  if (s13 == 0 && s23 == 0) return {"abcd00", {1, 1, 1, 1, 0, 0}};
  if (s12 == 0 && s23 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
  if (s12 == s11 / 2 && s13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
  if (s12 == s22 / 2 && s23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
  if (s12 == s22 / 2 && s13 == s23 / 2) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
  if (s12 == s11 / 2 && s23 == s13 / 2) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
  return kFree;
}

// The case of the ties from the site conditions: a leader keeps its letter,
// a tied beta takes its leader's letter and factor, a fixed one "0".
Beta_Case beta_case_from_ties(const std::array<Tie, 6>& ties) {
  Beta_Case bc{"000000", {0, 0, 0, 0, 0, 0}};
  for (std::size_t i = 0; i < 6; ++i) {
    if (ties[i].leader < 0) continue;
    bc.letters[i] = static_cast<char>('a' + ties[i].leader);
    bc.mult[i] = static_cast<float>(static_cast<double>(ties[i].factor.num) / static_cast<double>(ties[i].factor.den));
  }
  return bc;
}

// The case's pattern: one code per leader letter, 0 for a fixed beta.
bool beta_case_is_site_invariant(const Beta_Case& bc, const std::vector<std::array<int, 6>>& conditions,
                                 const std::array<Tie, 6>& ties) {
  std::array<int, 6> codes{};
  std::array<float, 6> mult{};
  for (std::size_t i = 0; i < 6; ++i) {
    if (bc.letters[i] == '0' || std::fabs(bc.mult[i]) < 0.01f) continue;
    codes[i] = bc.letters[i] - 'a' + 1;
    mult[i] = bc.mult[i];
  }
  return pattern_is_site_invariant<6>(codes, mult, conditions, ties);
}

}  // namespace

void Beta_Codes_From_Site(const Vec3<float>& x_in, std::array<float, 6>& betas, const symmetry::SpaceGroup_Type& spg,
                          int& count, std::array<int, 6>& codes, std::array<float, 6>& mult,
                          std::optional<int> n_stab, std::optional<std::span<const int>> stab_ops,
                          std::ostream* listing) {
  const Vec3<float> x = maths::Reduce_To_Unit_Cell_Vec(x_in);
  std::array<double, 6> work{};
  for (int i = 0; i < 6; ++i) {
    work[static_cast<std::size_t>(i)] = codes[static_cast<std::size_t>(i)];
    if (work[static_cast<std::size_t>(i)] < 1 && std::fabs(mult[static_cast<std::size_t>(i)]) > 0.01f)
      work[static_cast<std::size_t>(i)] = ++count;
  }
  Stabiliser st;
  if (n_stab && stab_ops) {
    const std::size_t k = std::min(static_cast<std::size_t>(std::clamp(*n_stab, 0, 48)), stab_ops->size());
    st.n = static_cast<int>(k);
    for (std::size_t i = 0; i < k; ++i) st.ops[i] = (*stab_ops)[i];
  } else {
    st = stabiliser_of(x, spg);
  }

  constexpr std::array<std::array<long long, 3>, 3> test = {{{17, 7, 3}, {7, 13, 5}, {3, 5, 11}}};
  std::array<std::array<long long, 3>, 3> tot = test;
  for (int j = 1; j < st.n; ++j) {
    const int number = st.ops[static_cast<std::size_t>(j)];
    if (number < 1 || number > static_cast<int>(spg.Ops.size())) continue;
    const Mat3<int>& r = spg.Ops[static_cast<std::size_t>(number - 1)].Rot;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        long long s = 0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) s += r[a][k] * test[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] * r[b][l];
        tot[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] += s;
      }
  }
  // The sums are exact integers, so 1000 x sum needs no rounding.
  const std::array<long long, 6> s = {1000 * tot[0][0], 1000 * tot[1][1], 1000 * tot[2][2],
                                      1000 * tot[0][1], 1000 * tot[0][2], 1000 * tot[1][2]};
  Beta_Case bc = beta_case(s);
  // The coincidences of the sums read the ties of settings with the main axis
  // along c; where the case found does not hold for the site's rotations, the
  // ties come from the conditions themselves.
  const std::vector<std::array<int, 6>> conditions = beta_conditions(stabiliser_rotations(st, spg));
  const std::array<Tie, 6> ties = ties_from_conditions(conditions);
  if (!beta_case_is_site_invariant(bc, conditions, ties)) bc = beta_case_from_ties(ties);
  const std::string_view letters = bc.letters;
  mult = bc.mult;
  for (std::size_t i = 0; i < 6; ++i) {
    if (letters[i] == '0') {
      betas[i] = 0.0f;
      work[i] = 0;
      continue;
    }
    const auto leader = static_cast<std::size_t>(letters[i] - 'a');
    if (leader != i) {
      betas[i] = mult[i] * betas[leader];
      work[i] = work[leader];
    }
  }
  for (std::size_t i = 0; i < 6; ++i)
    codes[i] = (std::fabs(mult[i]) < 0.01f || letters[i] == '0') ? 0 : nint(work[i]);

  if (listing) {
    std::string line = "     Codes on Betas       :  ";
    for (int c : codes) line += textio::fmt_i(c, 5);
    *listing << line << '\n';
    line = "     Codes and multipliers:  ";
    for (char c : letters) {
      line += c;
      line += ' ';
    }
    for (float m : mult) line += textio::fmt_f(m, 7, 3);
    *listing << line << '\n' << "     Beta_TOT matrix:  \n";
    for (const auto& row : tot) {
      line.assign(22, ' ');
      for (long long v : row) line += textio::fmt_f(static_cast<double>(v), 12, 4);
      *listing << line << '\n';
    }
  }
}

}  // namespace tavelox::refcodes
