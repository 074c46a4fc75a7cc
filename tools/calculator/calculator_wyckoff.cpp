// The derivation of special (Wyckoff) positions: Phase 1 takes the locus of
// fixed points of every operator without intrinsic translation, for the eight
// lattice shifts 0/1 of each axis; Phase 2 looks for more special points on
// the special lines found (steps of 1/8). Loci are compared as the texts of
// Element_Location_Text and structurally within the maths tolerance.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/maths_state.h"
#include "foundations/small_geometry_intsys.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry.h"
#include "spacegroups/symmetry_elements.h"
#include "spacegroups/symmetry_listings.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_wyckoff.h"

namespace tavelox::calculator {

namespace {

using symmetry::SpaceGroup_Type;
using symmetry::Wyckoff_Type;

// Maps v to its fractional part, from 0 up to but not including 1: -0.25 gives 9.75 - 9 = 0.75.
// Adding 10 also absorbs a tiny negative rounding error, since -1e-9 + 10 is exactly 10 in float
// and yields 0 instead of a value next to 1.
float wyckoff_reduce(float v) { return (v + 10.0f) - std::floor(v + 10.0f); }

std::string wyckoff_text(const Vec3<float>& x0, const Vec3<float>& s, const Vec3<int>& v) {
  return textio::padded(symmetry::Element_Location_Text(x0, s, v), 40);
}

// Coordinate i is X0[i] when V[i] is 0, otherwise X0[i] + S[i] times the parameter numbered V[i]
// (1 to 3). The line x,x+1/2,0 has X0 = (0, 1/2, 0), S = (1, 1, 0) and V = (1, 1, 0).
struct Locus {
  Vec3<float> X0{};
  Vec3<float> S{};
  Vec3<int> V{};
};

// Spg and List refer to the caller's objects, which must outlive this record. Loci[i] belongs to
// List.Orbits[i], so add_position extends both together.
struct Wyckoff_Work {
  const SpaceGroup_Type& Spg;
  Wyckoff_Type& List;
  std::string Message;
  std::vector<Locus> Loci;  // the locus each position was founded on
};

// The shorter way round the unit interval, at most 1/2: for 0.99 and 0.01 the reduced difference
// is 0.98, and min(0.98, 0.02) gives 0.02.
float wyckoff_distance(float a, float b) {
  const float d = wyckoff_reduce(a - b);
  return std::min(d, 1.0f - d);
}

// Number of distinct parameters: 0 for a point, 1 for a line, 2 for a plane. Entries of v index
// the array directly, so they must lie in 0 to 3; slot 0 collects the fixed coordinates and is not
// counted.
int locus_dimension(const Vec3<int>& v) {
  std::array<bool, 4> used{};
  for (int i : v) used[static_cast<std::size_t>(i)] = true;
  return (used[1] ? 1 : 0) + (used[2] ? 1 : 0) + (used[3] ? 1 : 0);
}

// q lies on the locus modulo lattice translations.
bool on_locus(const Vec3<float>& q, const Locus& l) {
  constexpr float kTol = 1.0e-3f;
  for (std::size_t i = 0; i < 3; ++i)
    if (l.V[i] == 0 && wyckoff_distance(q[i], l.X0[i]) > kTol) return false;
  // A coordinate depends on one parameter at most, so the parameters are solved one by one. The
  // coordinates sharing parameter j must agree on a single value of it.
  for (int j = 1; j <= 3; ++j) {
    int first = -1;
    for (int i = 0; i < 3; ++i)
      if (l.V[static_cast<std::size_t>(i)] == j) {
        first = i;
        break;
      }
    if (first < 0) continue;
    const auto f = static_cast<std::size_t>(first);
    const float c = l.S[f];
    // A smaller coefficient could round to zero copies below and would make the division by c blow
    // up, so such a locus counts as not containing q.
    if (std::fabs(c) < 0.5f) return false;
    // q is known modulo 1, so the parameter is known modulo 1/|c| and each candidate has to be
    // tried. For 2x,x,0 and q = (0.5, 0.75, 0) the first coordinate allows x = 0.25 or 0.75, and
    // only the second one settles on 0.75.
    const int copies = static_cast<int>(std::lround(std::fabs(c)));
    bool found = false;
    for (int k = 0; k < copies && !found; ++k) {
      const float param = (wyckoff_reduce(q[f] - l.X0[f]) + static_cast<float>(k)) / c;
      bool all = true;
      for (std::size_t i = 0; i < 3; ++i)
        if (l.V[i] == j && wyckoff_distance(l.X0[i] + l.S[i] * param, q[i]) > kTol) all = false;
      found = all;
    }
    if (!found) return false;
  }
  return true;
}

// params[0] to params[2] are the values of parameters 1 to 3. The point is not reduced into the
// cell; callers compare it modulo lattice translations or reduce it themselves.
Vec3<float> locus_point(const Locus& l, const Vec3<float>& params) {
  Vec3<float> p{};
  for (std::size_t i = 0; i < 3; ++i)
    p[i] = l.X0[i] + (l.V[i] == 0 ? 0.0f : l.S[i] * params[static_cast<std::size_t>(l.V[i] - 1)]);
  return p;
}

// Two loci belong to one special position when an operator of the group maps
// the one onto the other (checked on points spanning the candidate). Texts
// alone do not tell: "x,y,0" and "x,x,0" differ in dimension, "0,y,z" and
// "x,0,z" are one position of a tetragonal group.
bool same_position(const SpaceGroup_Type& spg, const Locus& a, const Locus& b) {
  if (locus_dimension(a.V) != locus_dimension(b.V)) return false;
  const Vec3<float> base{0.1371f, 0.2419f, 0.3733f};
  // One base point plus one more for each parameter in use, shifted along that parameter: one
  // sample for a point, two for a line, three for a plane. An operator is affine, so mapping these
  // samples onto b carries the locus they span.
  std::vector<Vec3<float>> samples{locus_point(a, base)};
  for (std::size_t j = 0; j < 3; ++j) {
    bool used = false;
    for (int i : a.V) used = used || i == static_cast<int>(j) + 1;
    if (!used) continue;
    Vec3<float> p = base;
    p[j] += 0.2113f;
    samples.push_back(locus_point(a, p));
  }
  // The smaller of the two counts keeps the index within Ops even if the stated multiplicity and
  // the stored operators disagree.
  const int m = std::min(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  for (int k = 0; k < m; ++k) {
    bool all = true;
    for (const Vec3<float>& x : samples)
      all = all && on_locus(symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(k)], x), b);
    if (all) return true;
  }
  return false;
}

// Comparing with the founding locus of each position is enough, because same_position runs through
// the group's operators and so also recognises a candidate that is another member of the orbit.
bool locus_known(const Wyckoff_Work& w, const Locus& candidate) {
  for (const Locus& l : w.Loci)
    if (same_position(w.Spg, candidate, l)) return true;
  return false;
}

// Both limits are tested before the list is touched, so a refusal leaves the earlier positions
// intact and no half-filled entry behind.
bool add_position(Wyckoff_Work& w, const std::string& t, const Locus& locus) {
  if (w.List.Num_Orbits >= symmetry::kMaxWyckoffOrbits) {
    w.Message = " -> More than 26 special positions derived for " + std::string(textio::trim_right(w.Spg.HM_Symbol.view()));
    return false;
  }
  std::vector<std::string> points;
  int n = 0;
  symmetry::Operator_Products_List(w.Spg, t, n, points);
  if (n > symmetry::kMaxOrbitPoints) {
    w.Message = " -> More than 48 points in a special position of " + std::string(textio::trim_right(w.Spg.HM_Symbol.view()));
    return false;
  }
  auto& o = w.List.Orbits[static_cast<std::size_t>(w.List.Num_Orbits)];
  o = symmetry::Wyckoff_Orbit_Type{};
  o.Num_Points = n;
  // The points in n do not include the centring copies, which are multiplied in here: 4 centring
  // vectors and 2 points give 8. A count of 0 is taken as 1.
  o.Multp = std::max(w.Spg.Num_Centring, 1) * n;
  for (int q = 0; q < n; ++q) o.Orbit_Points[static_cast<std::size_t>(q)] = textio::padded(points[static_cast<std::size_t>(q)], 40);
  ++w.List.Num_Orbits;
  w.Loci.push_back(locus);
  return true;
}

// Decides by the element's symbol: a blank one, one starting with a letter for a translation or a
// glide plane, or one with a bracketed translation part is skipped. Mirror planes, rotation axes
// and inversion points or axes remain, as these leave points fixed.
bool skipped_element(const symmetry::Symmetry_Op_Type& op) {
  std::string symbol(40, ' ');
  symmetry::Element_Symbol_Of_Op(op, symbol);
  const std::string_view s = textio::trim_left(symbol);
  if (s.empty()) return true;
  return std::string_view("tabcdng").find(s[0]) != std::string_view::npos || s.find('(') != std::string_view::npos;
}

bool phase_one(Wyckoff_Work& w) {
  const SpaceGroup_Type& spg = w.Spg;
  const int m = std::min(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  for (int k = 1; k < m; ++k) {
    const symmetry::Symmetry_Op_Type& op = spg.Ops[static_cast<std::size_t>(k)];
    if (skipped_element(op)) continue;
    // A fixed point obeys R x + t + n = x, that is (R - I) x = -(t + n). For the inversion at the
    // origin this reads -2 x = -n on each axis, so the shifts 0 and 1 give 0 and 1/2, and the
    // eight shifts give eight centres.
    Mat3<int> a = op.Rot;
    for (std::size_t i = 0; i < 3; ++i) a[i][i] -= 1;
    for (int n1 = 0; n1 <= 1; ++n1)
      for (int n2 = 0; n2 <= 1; ++n2)
        for (int n3 = 0; n3 <= 1; ++n3) {
          const Vec3<float> b{-(op.Trans[0] + static_cast<float>(n1)), -(op.Trans[1] + static_cast<float>(n2)),
                              -(op.Trans[2] + static_cast<float>(n3))};
          Vec3<float> x0{}, s{};
          Vec3<int> v{};
          small_geometry::Solve_Integer_System_3x3(a, b, x0, s, v);
          // No fixed point for this shift: nothing to derive from it.
          if (small_geometry::Geom_Error) continue;
          for (float& c : x0) c = wyckoff_reduce(c);
          // Doubling the whole direction turns halves into integers without moving the locus: (1,
          // 1/2, 0) becomes (2, 1, 0). on_locus counts its candidates from the rounded coefficient
          // and so relies on whole numbers.
          bool fraction = false;
          for (float c : s) fraction = fraction || (std::fabs(c) > 0.0f && std::fabs(c) < 1.0f);
          if (fraction)
            for (float& c : s) c *= 2.0f;
          // This has to precede both the text and the locus, so that the two describe the same
          // normalised form.
          Mark_Free_Coordinates(x0, s, v);
          const std::string t = wyckoff_text(x0, s, v);
          const Locus locus{x0, s, v};
          if (locus_known(w, locus)) continue;
          if (!add_position(w, t, locus)) return false;
        }
  }
  return true;
}

bool phase_two(Wyckoff_Work& w) {
  const SpaceGroup_Type& spg = w.Spg;
  const int m = std::min(spg.Multiplicity, static_cast<int>(spg.Ops.size()));
  // Taken before the loop because add_position raises Num_Orbits; points added here are not
  // searched in turn.
  const int lines = w.List.Num_Orbits;
  for (int p = 0; p < lines; ++p) {
    // The orbit and its locus below are copies: add_position appends to w.Loci, and a reallocation
    // would leave a reference dangling.
    const auto o = w.List.Orbits[static_cast<std::size_t>(p)];
    if (o.Multp == 1) continue;
    // Every line, also one whose coordinates share the parameter (x,x,x and
    // 1/8,y,-y+1/4 of the cubic groups), in steps of 1/24 so that points at
    // thirds and sixths are met too.
    const Locus line = w.Loci[static_cast<std::size_t>(p)];
    if (locus_dimension(line.V) != 1) continue;
    // The dimension is 1, so the largest entry of V is the one parameter number in use.
    int parameter = 0;
    for (int i : line.V) parameter = std::max(parameter, i);
    for (int step = 0; step < 24; ++step) {
      Vec3<float> params{};
      params[static_cast<std::size_t>(parameter - 1)] = static_cast<float>(step) / 24.0f;
      Vec3<float> pt = locus_point(line, params);
      for (float& c : pt) c = wyckoff_reduce(c);
      // Counts the operators that return pt to itself modulo lattice translations. The orbit of pt
      // then has m / stab points.
      int stab = 0;
      for (int k = 0; k < m; ++k) {
        Vec3<float> g = symmetry::Apply_Symmetry_Op(spg.Ops[static_cast<std::size_t>(k)], pt);
        bool same = true;
        for (std::size_t i = 0; i < 3; ++i) same = same && wyckoff_distance(g[i], pt[i]) <= 2.0e-4f;
        if (same) ++stab;
      }
      // Keeps a point only if it is more special than its line. With m = 16 on a line of
      // multiplicity 8, a stabiliser of 4 gives 4 points and is kept, while 2 gives 8 and is
      // passed over. The test for 0 guards the division.
      if (stab == 0 || m / stab >= o.Multp) continue;
      const Locus point{pt, {}, {}};
      if (locus_known(w, point)) continue;
      if (!add_position(w, wyckoff_text(pt, {}, {}), point)) return false;
    }
  }
  return true;
}

void wyckoff_title(int underline_blanks) {
  const std::array<std::string_view, 1> t{"             Wyckoff Information "};
  Title_Block("     GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, underline_blanks, 27);
}

}  // namespace

int Mark_Free_Coordinates(Vec3<float>& x0, Vec3<float>& s, Vec3<int>& v) {
  int fixed = 0, free_at = -1;
  for (std::size_t i = 0; i < 3; ++i) {
    if (v[i] == 0) {
      ++fixed;
      continue;
    }
    // A coordinate that shares its parameter with another keeps its
    // coefficient and constant: "x,2x,0" and "x,x+1/2,0" are other lines
    // than "x,x,0". One alone spans its whole axis, whatever they were.
    bool shared = false;
    for (std::size_t j = 0; j < 3; ++j) shared = shared || (j != i && v[j] == v[i]);
    if (!shared) {
      s[i] = 1.0f;
      x0[i] = 0.0f;
    }
    free_at = static_cast<int>(i);
  }
  // Exactly one free coordinate exists here, so free_at is set. V = (0, 0, 1) becomes (0, 0, 3),
  // and the line along the third axis is written with z. Waiting until after the loop keeps the
  // sharing test on the original numbers.
  if (fixed == 2) v[static_cast<std::size_t>(free_at)] = free_at + 1;
  return fixed;
}

void Triplet_Dependence(std::string_view text, Vec3<float>& x0, Vec3<float>& s, Vec3<int>& v) {
  Mat3<int> r{};
  Vec3<float> t{};
  symmetry::Read_Symmetry_Op(text, 1, r, &t, false);
  x0 = t;
  s = {};
  v = {};
  // r[i][j] is the coefficient of axis j in coordinate i. For "x,1/4,0" only r[0][0] = 1 is set,
  // giving V = (1, 0, 0) and S = (1, 0, 0), with 1/4 kept in x0.
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t i = 0; i < 3; ++i)
      if (r[i][j] != 0) {
        v[i] = static_cast<int>(j) + 1;
        s[i] = static_cast<float>(r[i][j]);
      }
}

bool Derive_Wyckoff_Positions(const SpaceGroup_Type& spg, Wyckoff_Type& derived, std::string& message) {
  derived = Wyckoff_Type{};
  Wyckoff_Work w{spg, derived, {}, {}};
  // Phase 2 walks the lines that phase 1 left in derived, so the order matters, and it does not
  // run after a failure. On failure derived keeps the positions found so far.
  const bool ok = phase_one(w) && phase_two(w);
  message = w.Message;
  return ok;
}

bool Write_Wyckoff_Comparison(int unit, const SpaceGroup_Type& spg, const Wyckoff_Type& derived) {
  if (spg.Wyckoff.Num_Orbits == derived.Num_Orbits) return false;
  symmetry::Write_Wyckoff_Positions(spg.Wyckoff, spg.HM_Symbol.view(), unit, true);
  symmetry::Write_Wyckoff_Positions(derived, spg.HM_Symbol.view(), unit, true);
  return true;
}

void Wyckoff_Information_Screen() {
  spgtables::Set_SpaceGroup_Table();
  while (true) {
    wyckoff_title(8);
    Put_Prompt(" Space Group (HM/Hall/Num): ");
    const std::string answer = Read_Fixed_Answer(40);
    if (textio::is_blank(answer)) return;
    SpaceGroup_Type spg;
    symmetry::Set_SpaceGroup(textio::trim_left(answer), spg);
    if (symmetry::Symmetry_Error) {
      Show_Symmetry_Failure();
      continue;
    }
    Wyckoff_Type derived;
    std::string message;
    if (!Derive_Wyckoff_Positions(spg, derived, message)) Put_Line(message);
    // Written under a temporary name and renamed on close: empty when the counts agree.
    const int unit = strings::Get_Free_Logical_Unit();
    bool ok = unit > 0 && textio::open_unit(unit, kWyckoffReportFile, textio::OpenMode::Write) == 0;
    if (ok) Write_Wyckoff_Comparison(unit, spg, derived);
    // close_unit stands first in the expression so that the unit is closed even when ok is already
    // false; a failed close counts as a failed write.
    if (unit > 0 && textio::unit_is_open(unit)) ok = textio::close_unit(unit) == 0 && ok;
    if (!ok) Put_Line(" -> The file " + std::string(kWyckoffReportFile) + " could not be written");
    Put_Line(" ");
    Pause();
    return;
  }
}

void Wyckoff_Batch_Screen() {
  spgtables::Set_SpaceGroup_Table();
  wyckoff_title(9);
  const int in = strings::Get_Free_Logical_Unit();
  // A missing list is reported, not created.
  if (in <= 0 || !textio::file_exists(kWyckoffBatchFile) ||
      textio::open_unit(in, kWyckoffBatchFile, textio::OpenMode::Read) != 0) {
    Put_Line(" ");
    Put_Line(" The file ITGEN.SPG is not present or some problems are present");
    Put_Line(" ");
    return;
  }
  const int out = strings::Get_Free_Logical_Unit();
  bool ok = out > 0 && textio::open_unit(out, kWyckoffReportFile, textio::OpenMode::Write) == 0;
  std::string record;
  // The counter advances for skipped records as well, so the number in an error message is the
  // record's place in the file.
  for (int line = 1; textio::read_record(in, record) == 0; ++line) {
    // Padding guarantees that columns 12 to 40 exist, since substr would throw on a record shorter
    // than 11 characters.
    const std::string text = textio::padded(record, 40);
    if (text.compare(0, 4, "SPGR") != 0) continue;
    const std::string symbol = text.substr(11, 29);
    Put_Line(" Grupo Espacial: " + textio::fmt_a(symbol, 40));
    SpaceGroup_Type spg;
    symmetry::Set_SpaceGroup(textio::trim_left(symbol), spg);
    if (symmetry::Symmetry_Error) {
      Put_Line(" -> Line " + std::to_string(line) + " of " + std::string(kWyckoffBatchFile) + ": " +
               std::string(symmetry::Symmetry_Error_Text.trimmed()));
      continue;
    }
    Wyckoff_Type derived;
    std::string message;
    if (!Derive_Wyckoff_Positions(spg, derived, message)) Put_Line(message);
    // Without a report file the loop still runs, so unknown symbols and exceeded limits are still
    // shown on the console.
    if (ok) Write_Wyckoff_Comparison(out, spg, derived);
  }
  textio::close_unit(in);
  if (out > 0 && textio::unit_is_open(out)) ok = textio::close_unit(out) == 0 && ok;
  if (!ok) Put_Line(" -> The file " + std::string(kWyckoffReportFile) + " could not be written");
  Put_Line(" ");
  Pause();
}

}  // namespace tavelox::calculator
