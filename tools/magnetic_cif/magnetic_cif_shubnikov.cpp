// Mordanic's magnetic-structure module: Shubnikov groups from their symbols.
// The symbol's elements (primes marking time inversion) are found among the
// operators of the plain space group by their kind and direction; the signs so
// fixed are carried to the whole group as a sign homomorphism of its point
// group, since two operators with the same rotation differ by a lattice
// translation, which carries no time inversion.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "spacegroups/symmetry.h"
#include "tools/magnetic_cif/magnetic_cif.h"

namespace tools::magnetic_cif {

namespace {

using tavelox::symmetry::SpaceGroup_Type;

// One element of the symbol: its text (at most 4 characters), its position in
// the symbol (0 lattice part, 1-3 the three directions) and its prime.
struct Symbol_Element {
  std::string Text;
  int Direction = 0;
  bool Primed = false;
  bool Done = false;
};

bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The order of a proper rotation from its trace.
int rotation_order(const Mat3<int>& r) {
  switch (r[0][0] + r[1][1] + r[2][2]) {
    case 3: return 1;
    case 2: return 6;
    case 1: return 4;
    case 0: return 3;
    case -1: return 2;
    default: return 0;
  }
}

// Hexagonal axes: the symbol's three positions are the directions [001],
// [100] (with [010], [110]) and [1-10] (with [120], [210]); a trigonal
// group in rhombohedral axes (R -3 m:R): [111] and [1-10] (with [01-1],
// [-101]); tetragonal:
// [001], [100] (with [010]) and [110] (with [1-10]); cubic: the cell axes,
// the body diagonals and the face diagonals; orthorhombic and full
// monoclinic symbols: [100], [010], [001] in that order, so that P m 21 n and
// P 1 21/c 1 read in any setting. A short monoclinic symbol (P 21/c) names
// the unique axis, whichever it is. An element is found by its kind
// and the direction of its axis or of its plane's normal, the axis of
// det(W).W. The operators of one class of directions are conjugate, so any
// of them carries the sign of all; a glide and a mirror of one normal, or a
// screw and a rotation, differ by a lattice translation and share it too.
// (The element symbols' location texts do not tell the classes apart: the
// mirror of P -4 21 m is at x+1/2,-x,z and the a glide of P a -3 at x,y,1/4;
// nor can their characters be searched for the element's letter: the n glide
// of P m 21 n is "n (1/2,1/2,0) x,y,0", which holds a 2, and the screw of
// P 1 21/c 1 is "2 (0,1/2,0) 0,y,1/4", which holds a 1.)
// Families: 'h' hexagonal and trigonal, 'r' trigonal in rhombohedral axes,
// 't' tetragonal, 'c' cubic, 'o' orthorhombic and full monoclinic, 'm' short
// monoclinic.
bool axis_match(const Symbol_Element& e, const Mat3<int>& w, char family) {
  const std::string& t = e.Text;
  const int det = w[0][0] * (w[1][1] * w[2][2] - w[1][2] * w[2][1]) - w[0][1] * (w[1][0] * w[2][2] - w[1][2] * w[2][0]) +
                  w[0][2] * (w[1][0] * w[2][1] - w[1][1] * w[2][0]);
  Mat3<int> r = w;
  if (det < 0)
    for (auto& row : r)
      for (int& v : row) v = -v;
  const int order = rotation_order(r);
  int want_det = 0, want_order = 0;
  const bool hexagonal = family == 'h' || family == 'r';
  const bool plane = t == "m" || t == "a" || t == "b" || t == "c" || t == "d" || t == "n" || t == "e";
  if (t == "2" || t == "21") {
    want_det = 1, want_order = 2;
  } else if (t == "m" || t == "c" || (!hexagonal && plane)) {
    want_det = -1, want_order = 2;
  } else if (t == "3" || t == "31" || t == "32") {
    want_det = 1, want_order = 3;
  } else if (t[0] == '6') {
    want_det = 1, want_order = 6;
  } else if (!hexagonal && t[0] == '4') {
    want_det = 1, want_order = 4;
  } else if (!hexagonal && (t == "-3" || t == "-4")) {
    // A rotoinversion: det(W).W is the rotation of its order.
    want_det = -1, want_order = t[1] - '0';
  } else {
    return false;
  }
  if (det != want_det || order != want_order) return false;
  // Axis: the kernel of R - I, the cross product of two independent rows.
  Mat3<int> a = r;
  for (int i = 0; i < 3; ++i) a[i][i] -= 1;
  Vec3<int> v{};
  for (int i = 0; i < 3 && v == Vec3<int>{}; ++i)
    for (int j = i + 1; j < 3 && v == Vec3<int>{}; ++j)
      v = {a[i][1] * a[j][2] - a[i][2] * a[j][1], a[i][2] * a[j][0] - a[i][0] * a[j][2],
           a[i][0] * a[j][1] - a[i][1] * a[j][0]};
  const auto parallel = [&](int x, int y, int z) {
    return v[0] * y - v[1] * x == 0 && v[1] * z - v[2] * y == 0 && v[0] * z - v[2] * x == 0;
  };
  if (family == 't') {
    switch (e.Direction) {
      case 1: return parallel(0, 0, 1);
      case 2: return parallel(1, 0, 0) || parallel(0, 1, 0);
      case 3: return parallel(1, 1, 0) || parallel(1, -1, 0);
      default: return false;
    }
  }
  if (family == 'm') return true;
  if (family == 'o') {
    switch (e.Direction) {
      case 1: return parallel(1, 0, 0);
      case 2: return parallel(0, 1, 0);
      case 3: return parallel(0, 0, 1);
      default: return false;
    }
  }
  if (family == 'c') {
    switch (e.Direction) {
      case 1: return parallel(1, 0, 0) || parallel(0, 1, 0) || parallel(0, 0, 1);
      case 2: return parallel(1, 1, 1) || parallel(-1, 1, 1) || parallel(1, -1, 1) || parallel(1, 1, -1);
      case 3:
        return parallel(1, 1, 0) || parallel(1, -1, 0) || parallel(1, 0, 1) || parallel(1, 0, -1) ||
               parallel(0, 1, 1) || parallel(0, 1, -1);
      default: return false;
    }
  }
  if (family == 'r') {
    switch (e.Direction) {
      case 1: return parallel(1, 1, 1);
      case 2: return parallel(1, -1, 0) || parallel(0, 1, -1) || parallel(-1, 0, 1);
      default: return false;
    }
  }
  switch (e.Direction) {
    case 1: return parallel(0, 0, 1);
    case 2: return parallel(1, 0, 0) || parallel(0, 1, 0) || parallel(1, 1, 0);
    case 3: return parallel(1, -1, 0) || parallel(1, 2, 0) || parallel(2, 1, 0);
    default: return false;
  }
}

// The marking rule: does the operator of element symbol S and rotation W
// carry element e in crystal system c (its first four letters)? A full
// monoclinic symbol gives every element its axis by its position; a
// trigonal group in rhombohedral axes has its three-fold along [111].
bool element_matches(std::string_view c, const Symbol_Element& e, std::string_view s, const Mat3<int>& w,
                     bool full_symbol, bool rhombohedral_axes) {
  const std::string& t = e.Text;
  if (t.empty()) return false;
  if (c == "Tetr") return axis_match(e, w, 't');
  if (c == "Cubi") return axis_match(e, w, 'c');
  if (c == "Orth") return axis_match(e, w, 'o');
  if (c == "Mono") return axis_match(e, w, full_symbol ? 'o' : 'm');
  if (t[0] == '-') {
    if (t.size() < 2) return false;
    return has(s, t.substr(0, 2) + "+");
  }
  if (c == "Rhom" || c == "Trig" || c == "Hexa") return axis_match(e, w, rhombohedral_axes ? 'r' : 'h');
  return false;
}

Mat3<int> product(const Mat3<int>& a, const Mat3<int>& b) {
  Mat3<int> c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// Sign function over the distinct rotations: 0 unknown. Closes the known
// signs under products; false when two products give one rotation both signs.
bool close_signs(const std::vector<Mat3<int>>& rots, std::vector<int>& sign) {
  const auto index_of = [&](const Mat3<int>& r) {
    for (std::size_t i = 0; i < rots.size(); ++i)
      if (rots[i] == r) return static_cast<int>(i);
    return -1;
  };
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t a = 0; a < rots.size(); ++a) {
      if (sign[a] == 0) continue;
      for (std::size_t b = 0; b < rots.size(); ++b) {
        if (sign[b] == 0) continue;
        const int c = index_of(product(rots[a], rots[b]));
        if (c < 0) continue;  // not a group: Set_SpaceGroup never builds one
        const int sc = sign[a] * sign[b];
        if (sign[static_cast<std::size_t>(c)] == 0) {
          sign[static_cast<std::size_t>(c)] = sc;
          changed = true;
        } else if (sign[static_cast<std::size_t>(c)] != sc) {
          return false;
        }
      }
    }
  }
  return true;
}

void inconsistent(std::string_view what, const Shubnikov_Group_Type& g) {
  tavelox::set_error(Magnetic_Error, Magnetic_Error_Text,
                     std::string(what) + std::string(g.Shubnikov_Symbol.trimmed()));
}

}  // namespace

void Set_Shubnikov_Group(std::string_view symbol, Shubnikov_Group_Type& g, Magnetic_Symmetry_Type& s) {
  g = Shubnikov_Group_Type{};
  g.Time_Inversion.fill(1);
  {
    std::size_t p = 0;
    while (p < symbol.size() && symbol[p] == ' ') ++p;
    g.Shubnikov_Symbol = symbol.substr(p);
  }
  std::string sym(g.Shubnikov_Symbol.trimmed());
  const std::size_t n = sym.size();
  // Positions (1-based) of the first three blanks, each n when absent.
  std::size_t b[3] = {n, n, n};
  {
    int k = 0;
    for (std::size_t i = 0; i < n && k < 3; ++i)
      if (sym[i] == ' ') b[k++] = i + 1;
  }
  for (std::size_t i = b[0] - 1; i < n; ++i) sym[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(sym[i])));

  // The unprimed symbol and its elements: the texts between blanks and '/'
  // after the lattice part, each with its prime and its position.
  std::string w;
  std::vector<Symbol_Element> elements;
  std::string current;
  bool primed = false;
  std::size_t last_pos = 0;
  const auto direction_of = [&](std::size_t i) { return i > b[2] ? 3 : i > b[1] ? 2 : i > b[0] ? 1 : 0; };
  const auto finish = [&]() {
    // An unprimed 1 only holds a place in a full symbol (P 1 21/c 1); a
    // primed one stays, to be refused as an element no group carries.
    if (!current.empty() && last_pos > b[0] && (current != "1" || primed)) {
      Symbol_Element e;
      e.Text = current.size() > 4 ? current.substr(current.size() - 4) : current;
      e.Direction = direction_of(last_pos);
      e.Primed = primed;
      elements.push_back(e);
    }
    current.clear();
    primed = false;
  };
  // An origin or axes choice (P 4/n':1, F d -3 m':2) ends the last element
  // and goes to the space-group symbol only.
  bool setting = false;
  for (std::size_t i = 1; i <= n; ++i) {
    const char ch = sym[i - 1];
    if (ch == '\'') {
      primed = true;
      last_pos = i;
      continue;
    }
    w.push_back(ch);
    if (ch == ':' && i > b[0]) {
      finish();
      setting = true;
    } else if (setting) {
      continue;
    } else if (ch == ' ' || ch == '/') {
      finish();
    } else {
      current.push_back(ch);
      last_pos = i;
    }
  }
  finish();
  // A lattice letter with a subscript (Pc, Cc, ...) is its plain lattice.
  const std::size_t blank = w.find(' ');
  if (blank != std::string::npos && blank >= 2) w = w.substr(0, 1) + w.substr(blank);

  SpaceGroup_Type& spg = g.Space_Group;
  tavelox::symmetry::Set_SpaceGroup(w, spg);
  Init_Magnetic_Symmetry(s);
  if (tavelox::symmetry::Symmetry_Error) return;
  const int nops = spg.Num_Reduced_Ops;
  const int mult = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  if (mult > kMaxShubnikovOps) {
    inconsistent(" Too many operators for the Shubnikov group: ", g);
    return;
  }

  // The operator of each element: -1 is the one after the reduced set, the
  // others the first operator whose element symbol matches (each operator
  // carries at most one element).
  std::vector<int> marked(elements.size(), -1);
  for (std::size_t t = 0; t < elements.size(); ++t) {
    if (elements[t].Text == "-1") {
      if (nops < mult) marked[t] = nops;
      elements[t].Done = true;
    }
  }
  const std::string crys(spg.CrystalSys.view().substr(0, 4));
  // Three positions after the lattice letter: P 1 21/c 1, not P 21/c.
  const bool full_symbol = b[2] < n;
  // Rhombohedral axes: the three-fold is the cyclic permutation z,x,y (or
  // y,z,x) of the axes, never an operator of a group in hexagonal axes.
  const Mat3<int> cyclic{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  const Mat3<int> cyclic_inverse{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
  bool rhombohedral_axes = false;
  for (int k = 0; k < mult; ++k) {
    const auto& r = spg.Ops[static_cast<std::size_t>(k)].Rot;
    if (r == cyclic || r == cyclic_inverse) rhombohedral_axes = true;
  }
  std::string es;
  for (int k = 1; k < mult; ++k) {
    bool left = false;
    es.assign(100, ' ');
    tavelox::symmetry::Element_Symbol_From_Text(spg.Op_Symbols[static_cast<std::size_t>(k)].trimmed(), es);
    for (std::size_t t = 0; t < elements.size(); ++t) {
      if (elements[t].Done) continue;
      left = true;
      if (element_matches(crys, elements[t], es, spg.Ops[static_cast<std::size_t>(k)].Rot, full_symbol,
                          rhombohedral_axes)) {
        elements[t].Done = true;
        marked[t] = k;
        break;
      }
    }
    if (!left) break;
  }

  // Signs per distinct rotation, closed under products.
  std::vector<Mat3<int>> rots;
  std::vector<int> rot_of(static_cast<std::size_t>(mult));
  for (int k = 0; k < mult; ++k) {
    const auto& r = spg.Ops[static_cast<std::size_t>(k)].Rot;
    auto it = std::find(rots.begin(), rots.end(), r);
    rot_of[static_cast<std::size_t>(k)] = static_cast<int>(it - rots.begin());
    if (it == rots.end()) rots.push_back(r);
  }
  std::vector<int> sign(rots.size(), 0);
  sign[static_cast<std::size_t>(rot_of[0])] = 1;
  for (std::size_t t = 0; t < elements.size(); ++t) {
    // An element the group does not show is an error, primed or not: a
    // match that failed must not leave the signs to chance.
    if (marked[t] < 0) {
      inconsistent(std::string(elements[t].Primed ? " Primed element " : " Element ") + elements[t].Text +
                       " not found in the group of the Shubnikov symbol: ",
                   g);
      return;
    }
    const std::size_t r = static_cast<std::size_t>(rot_of[static_cast<std::size_t>(marked[t])]);
    const int want = elements[t].Primed ? -1 : 1;
    if (sign[r] != 0 && sign[r] != want) {
      inconsistent(" Inconsistent time inversion in the Shubnikov symbol: ", g);
      return;
    }
    sign[r] = want;
  }
  if (!close_signs(rots, sign)) {
    inconsistent(" Inconsistent time inversion in the Shubnikov symbol: ", g);
    return;
  }
  // Rotations the elements do not reach keep time inversion off where the
  // group allows it.
  for (std::size_t r = 0; r < rots.size(); ++r) {
    if (sign[r] != 0) continue;
    std::vector<int> trial = sign;
    trial[r] = 1;
    if (!close_signs(rots, trial)) {
      trial = sign;
      trial[r] = -1;
      if (!close_signs(rots, trial)) {
        inconsistent(" Inconsistent time inversion in the Shubnikov symbol: ", g);
        return;
      }
    }
    sign = trial;
  }
  for (int k = 0; k < mult; ++k)
    g.Time_Inversion[static_cast<std::size_t>(k)] = sign[static_cast<std::size_t>(rot_of[static_cast<std::size_t>(k)])];
}

}  // namespace tools::magnetic_cif
