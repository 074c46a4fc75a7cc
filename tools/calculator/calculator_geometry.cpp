// The calculator's geometry menu and the screens on one cell: the cell entry,
// the five direction and angle screens, the zone axis of two planes and the
// planes of a zone, the change of basis and the Euler frame. A cell that the
// cell module refuses never replaces the current one; the zone-plane search
// is bounded before it starts.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_special.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"
#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_list_directed.h"
#include "tools/calculator/calculator.h"
#include "tools/calculator/calculator_geometry.h"
#include "tools/calculator/calculator_geometry_internal.h"
#include "tools/calculator/calculator_structure.h"

namespace tavelox::calculator {

namespace {
// Each thread has its own current cell, given flag and frame choice, so a cell entered on one
// thread is not visible on another.
thread_local Geometry_State geometry_state;
}  // namespace

// Returns a reference to the calling thread's state, so changes made through it are seen by the
// screens below.
Geometry_State& Geometry() { return geometry_state; }
void Reset_Geometry_State() noexcept { geometry_state = Geometry_State{}; }

// The loaded cell only fills a gap: once Cell_Given is set, by an entry here or by an earlier
// adoption, further calls change nothing.
void Adopt_Loaded_Cell(bool structure_loaded, const cell::Cell_Type& loaded_cell) {
  if (structure_loaded && !geometry_state.Cell_Given) {
    geometry_state.Current_Cell = loaded_cell;
    geometry_state.Cell_Given = true;
  }
}

namespace geometry_detail {

// The cut to 80 characters comes before the blank test, so text that starts beyond column 80
// counts as no answer. End of input also arrives as a blank, and callers take the empty result as
// the wish to leave the screen.
std::optional<std::string> Read_Line_80() {
  std::string a = Read_Answer();
  if (a.size() > 80) a.resize(80);
  if (textio::is_blank(a)) return std::nullopt;
  return std::string(textio::trim_left(a));
}

// Reads n reals, where n must not exceed 6, the size of the local buffers. If the text cannot be
// read, out is untouched; if a value is not finite, the values before it have already been copied.
// Callers must therefore ignore out whenever this returns false.
bool Reals_From(std::string_view line, float* out, int n) {
  std::array<float, 6> v{};
  std::array<textio::InItem, 6> items{};
  // The reader writes through these pointers into the local array, which keeps a partly read line
  // away from the caller's data.
  for (int i = 0; i < n; ++i) items[static_cast<std::size_t>(i)] = &v[static_cast<std::size_t>(i)];
  if (textio::read_list(line, std::span<const textio::InItem>(items.data(), static_cast<std::size_t>(n))) != 0)
    return false;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[static_cast<std::size_t>(i)])) return false;
    out[i] = v[static_cast<std::size_t>(i)];
  }
  return true;
}

// The three integers are copied together after a successful read, so out keeps its old value on
// failure.
bool Integers_From(std::string_view line, Vec3<int>& out) {
  Vec3<int> v{};
  if (textio::read_list(line, {&v[0], &v[1], &v[2]}) != 0) return false;
  out = v;
  return true;
}

namespace {
// Skips blank lines until there is some text, unlike Read_Line_80, which hands a blank back as an
// exit.
std::optional<std::string> console_line() {
  while (true) {
    const std::string a = Read_Answer();
    // This test must come before the blank test: after the end of input every answer is blank, and
    // the loop would never finish.
    if (End_Of_Input()) return std::nullopt;
    if (!textio::is_blank(a)) return a;
  }
}
}  // namespace

// An empty result covers both the end of input and text that is not a finite real; the caller
// cannot tell them apart, and no second try is made here.
std::optional<float> Console_Real() {
  const auto a = console_line();
  if (!a) return std::nullopt;
  float x = 0.0f;
  if (!Reals_From(*a, &x, 1)) return std::nullopt;
  return x;
}

// Follows Console_Real, with the same empty result for the end of input and for unreadable text.
std::optional<int> Console_Integer() {
  const auto a = console_line();
  if (!a) return std::nullopt;
  int n = 0;
  if (textio::read_list(*a, {&n}) != 0) return std::nullopt;
  return n;
}

// Screens call this after drawing their title, because the title clears the screen and would wipe
// the message. On false the message has been shown and acknowledged, so the caller only has to
// return.
bool Require_Cell() {
  if (geometry_state.Cell_Given) return true;
  Put_Line(" -> The unit cell must be given first !");
  Pause();
  return false;
}

// Passes the answer on even when it is empty, which leaves the choice of value for a missing
// tolerance to Tolerance_From_Answer.
float Ask_Tolerance() {
  Put_Prompt(" => Angular tolerance in degrees (<cr> for exit): ");
  return Tolerance_From_Answer(Console_Real());
}

// Joins the numbers without separators, so w must leave room for the gap as well as the sign: (1
// -1 0) with w = 4 gives "   1  -1   0".
std::string Vec_I(const Vec3<int>& v, int w) {
  std::string s;
  for (const int x : v) s += textio::fmt_i(x, w);
  return s;
}

// The width includes the gap here too: 1 and 0.5 with w = 8 and d = 4 give "  1.0000  0.5000".
std::string Vec_F(const Vec3<float>& v, int w, int d) {
  std::string s;
  for (const float x : v) s += textio::fmt_f(x, w, d);
  return s;
}

// Why the cell module's answer for these lengths is no cell, or empty when it
// is one: a length not above zero (a negative one passes the module and
// gives a negative volume), the module's own message, or the volume.
std::string No_Cell_Reason(const Vec3<float>& lengths, const cell::Cell_Type& c) {
  // The lengths are judged first, before the module's own verdict is looked at. Written as "not
  // all above zero", the test also refuses a NaN.
  if (!std::all_of(lengths.begin(), lengths.end(), [](float x) { return x > 0.0f; }))
    return "cell lengths must be positive";
  const std::string_view text = textio::trim(cell::Cell_Error_Text.trimmed());
  if (cell::Cell_Error && !text.empty()) return std::string(text);
  // Reached with an error that carries no text, or with no error at all; the negated comparison
  // makes a NaN volume count as no cell.
  if (cell::Cell_Error || !(c.Cell_Volume > 0.0f)) return "the angles close no cell (volume not positive)";
  return {};
}

}  // namespace geometry_detail

using namespace geometry_detail;

namespace {

// Multiplies each row of m by the column v. With a metric tensor as m this turns the components of
// a vector in one basis into those in its reciprocal basis.
Vec3<float> mat_vec(const Mat3<float>& m, const Vec3<float>& v) {
  Vec3<float> r{};
  for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

float norm(const Vec3<float>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float dot(const Vec3<float>& a, const Vec3<float>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Rounding can push the cosine of parallel vectors slightly past 1, for instance to 1.0000001,
// where the arc cosine is undefined. A NaN fails both comparisons and passes through unchanged.
float clamp1(float c) { return c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c); }

void geometry_menu_lines() {
  Clear_Screen();
  for (const char* l :
       {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "       Geometrical Calculations Menu ",
        "   ======================================", " ", " ", "  [0] Back...", "  ",
        "  [1] Enter unit cell parameters (or show current cell)", "  [2] Zone axis common to two planes",
        "  [3] Angle between two directions in direct space",
        "  [4] Angle between two directions in reciprocal space",
        "  [5] Angle between two directions one reciprocal space and the other in direct space",
        "  [6] Direction in direct space => unitary direction in reciprocal space",
        "  [7] Direction in reciprocal space => unitary direction in direct space",
        "  [8] Basis change matrix => get new unit cell parameters",
        "  [9] Zone axis: list of zone planes and angles,... special angles",
        " [10] Indexing edges of a trapezoidal plane",
        " [11] List of planes intersecting a given one at a particular Zone Axis",
        " [12] Get a new Cartesian system <u,v,w> entering Euler angles Chi, Phi, Theta", " "})
    Put_Line(l);
  Put_Prompt(" OPTION: ");
}

}  // namespace

// ---------------------------------------------------------------------------
// Menu and cell entry
// ---------------------------------------------------------------------------

void Geometry_Menu() {
  // Done once on entering the menu, so that the screens can use the cell of a loaded structure
  // without a separate entry.
  Adopt_Loaded_Cell(Structure_Loaded, Loaded_Cell);
  // The order must follow the menu text, since option k runs entry k - 1: option 5 runs
  // kScreens[4], the reciprocal and direct angle. A new option needs its menu line, its entry
  // here, the array size and the limit passed to Read_Menu_Answer changed together.
  static constexpr std::array<void (*)(), 12> kScreens = {
      &Cell_Entry_Screen,     &Zone_Axis_Screen,          &Direct_Angle_Screen,
      &Reciprocal_Angle_Screen, &Reciprocal_Direct_Angle_Screen, &Direct_To_Unit_Reciprocal_Screen,
      &Reciprocal_To_Unit_Direct_Screen, &Basis_Change_Screen, &Zone_Planes_Angles_Screen,
      &Trapezoid_Edges_Screen, &Planes_At_Zone_Axis_Screen, &Euler_Frame_Screen};
  while (true) {
    geometry_menu_lines();
    const int choice = Read_Menu_Answer(12);
    if (choice == -2 || choice == 0) return;
    // The guard keeps an unmatched answer (-1) from being used as an index; the menu is then drawn
    // again.
    if (choice > 0) kScreens[static_cast<std::size_t>(choice - 1)]();
  }
}

void Cell_Entry_Screen() {
  while (true) {
    Clear_Screen();
    for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", " [0] Back...", " ",
                          " [1] Enter unit cell parameters ", " [2] Show current Cell type", " "})
      Put_Line(l);
    Put_Prompt(" OPTION: ");
    const std::string answer = Read_Fixed_Answer(1);
    // The fixed length of 1 makes answer[0] readable even after an empty line. Keys other than 0,
    // 1 and 2 match no branch and only reach the pause.
    if (answer[0] == ' ' || answer[0] == '0') return;
    if (answer[0] == '1') {
      Put_Prompt(" => Cartesian System choice (A-> x//a, C-> z//c), enter A or C: ");
      char frame = Read_Fixed_Answer(1)[0];
      // Anything but A or C in either case, a blank included, falls back to C, so Set_Unit_Cell
      // receives one of four letters.
      if (frame != 'A' && frame != 'a' && frame != 'C' && frame != 'c') frame = 'C';
      geometry_state.Cartesian_Frame_Choice = frame;
      Put_Prompt(" => Enter a,b,c,alpha,beta,gamma: ");
      const auto line = Read_Line_80();
      // A blank line here leaves the whole screen, whereas unreadable numbers return to its menu.
      if (!line) return;
      std::array<float, 6> p{};
      if (!Reals_From(*line, p.data(), 6)) {
        Put_Line(" -> Error in the unit cell parameters ... retry!");
        Pause();
        continue;
      }
      // Built aside: a cell the cell module refuses keeps the previous one.
      cell::Cell_Type built;
      const std::string letter(1, frame);
      // The first three numbers are the lengths and the last three the angles, in the order of the
      // prompt.
      cell::Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, built, letter);
      const std::string reason = No_Cell_Reason({p[0], p[1], p[2]}, built);
      if (!reason.empty()) {
        Put_Line(" -> Error in the unit cell parameters ... retry!");
        Put_Line(" -> The cell parameters give no unit cell: " + reason);
        Pause();
        continue;
      }
      // Only a cell that gave no reason for refusal gets here; the flag set with it is what lets
      // Require_Cell pass.
      geometry_state.Current_Cell = built;
      geometry_state.Cell_Given = true;
      cell::Write_Cell_Metrics(geometry_state.Current_Cell);
    } else if (answer[0] == '2') {
      if (geometry_state.Cell_Given)
        cell::Write_Cell_Metrics(geometry_state.Current_Cell);
      else
        Put_Line(" -> You have to provide first the cell parameters!");
    }
    Put_Line(" ");
    Pause();
  }
}

// ---------------------------------------------------------------------------
// Directions and angles
// ---------------------------------------------------------------------------

namespace {

// Describes one of the five direction screens that share angle_screen. A null prompt2 selects the
// branch that normalises a single vector. The two flags tell in which space each vector is typed,
// and second_direct is read only when there is a second prompt.
struct Angle_Member {
  const char* title;
  int underline;
  const char* prompt1;
  const char* prompt2;  // nullptr for the unit-vector members
  bool first_direct;
  bool second_direct;
};

void angle_title(const Angle_Member& m) {
  const std::array<std::string_view, 1> t{m.title};
  Title_Block("        GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, m.underline);
}

// Direct (mode D, other basis GD.v) or reciprocal (mode R, GR.v).
void components(const Vec3<float>& v, bool direct, Vec3<float>& cart, Vec3<float>& other) {
  const cell::Cell_Type& c = geometry_state.Current_Cell;
  cart = cell::Cartesian_Components(direct ? "D" : "R", v, c);
  // The metric tensor changes the basis without changing the vector. For a cubic cell with a = 4,
  // GD has 16 on its diagonal, so [1 0 0] becomes (16 0 0) on reciprocal axes of length 1/4: still
  // 4 long.
  other = mat_vec(direct ? c.GD : c.GR, v);
}

std::string row_f(const Vec3<float>& v, int w, int d) { return Vec_F(v, w, d); }

// Runs all five direction screens. The kind is the menu number and matters only with two vectors,
// where it picks the cosine formula and the table layout. A blank answer at either prompt leaves;
// a faulty one starts again from the first prompt.
void angle_screen(const Angle_Member& m, int kind) {
  while (true) {
    angle_title(m);
    if (!Require_Cell()) return;
    Put_Prompt(m.prompt1);
    const auto l1 = Read_Line_80();
    if (!l1) return;
    Vec3<float> v1{};
    Vec3<float> v2{};
    if (!Reals_From(*l1, v1.data(), 3)) {
      Put_Line(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    if (m.prompt2 != nullptr) {
      Put_Prompt(m.prompt2);
      const auto l2 = Read_Line_80();
      if (!l2) return;
      if (!Reals_From(*l2, v2.data(), 3)) {
        Put_Line(" -> Error in the indices ... retry!");
        Pause();
        continue;
      }
      Vec3<float> c1{}, o1{}, c2{}, o2{};
      components(v1, m.first_direct, c1, o1);
      components(v2, m.second_direct, c2, o2);
      const float l1n = norm(c1), l2n = norm(c2);
      // Tested on Cartesian lengths, before they are used as divisors below. The vectors are real
      // numbers, so a tiny length is treated like a zero one.
      if (l1n < 1.0e-5f || l2n < 1.0e-5f) {
        Put_Line(" -> One of the directions is [0 0 0] ... retry!");
        Pause();
        continue;
      }
      // Kind 5 pairs reciprocal with direct components, whose plain product hu + kv + lw is
      // already the scalar product. For a cubic cell with a = 4, [1 0 0]* and [1 0 0] give 1 /
      // 0.25 / 4 = 1, an angle of 0. The other kinds have both vectors in one space and need the
      // Cartesian components.
      const float cosine = kind == 5 ? dot(v1, v2) / l1n / l2n : dot(c1, c2) / l1n / l2n;
      const float angle = maths::ArcCos_Deg_sp(clamp1(cosine));
      if (kind == 3) {
        Put_Line("               Direct space[A]         Cartesian components[e]    Reciprocal Components[A*]");
        Put_Line("     First:" + row_f(v1, 8, 4) + "  " + row_f(c1, 8, 4) + "  " + row_f(o1, 9, 3));
        Put_Line("    Second:" + row_f(v2, 8, 4) + "  " + row_f(c2, 8, 4) + "  " + row_f(o2, 9, 3));
        Put_Line("     Angle:" + textio::fmt_f(angle, 10, 5) + " degrees  or  180-Angle:" +
                 textio::fmt_f(180.0f - angle, 10, 5));
      } else {
        Put_Line("             Reciprocal space[A*]      Cartesian components[e]     Direct Components[A]");
        const char* lab1 = kind == 4 ? "     First:" : "  h- First:";
        const char* lab2 = kind == 4 ? "    Second:" : "  u-Second:";
        Put_Line(lab1 + row_f(v1, 8, 4) + "  " + row_f(c1, 8, 4) + "  " + row_f(o1, 8, 4) + "  ");
        // In kind 5 the second vector was typed in direct space, so its computed reciprocal
        // components go in the first column and the typed ones in the last, which keeps the
        // columns under their headings.
        if (kind == 4)
          Put_Line(lab2 + row_f(v2, 8, 4) + "  " + row_f(c2, 8, 4) + "  " + row_f(o2, 8, 4) + "  ");
        else
          Put_Line(lab2 + row_f(o2, 8, 4) + "  " + row_f(c2, 8, 4) + "  " + row_f(v2, 8, 4) + "  ");
        Put_Line("     Angle:" + textio::fmt_f(angle, 10, 5) +
                 (kind == 4 ? " degrees  or  180-Angle: " : " degrees  or 180-Angle:") +
                 textio::fmt_f(180.0f - angle, 10, 5));
      }
    } else {
      // With one vector, first_direct alone decides the modes, the metric tensor and the labels.
      const bool direct = m.first_direct;
      const cell::Cell_Type& c = geometry_state.Current_Cell;
      const Vec3<float> cart = cell::Cartesian_Components(direct ? "D" : "R", v1, c);
      const float len = norm(cart);
      if (len < 1.0e-5f) {
        Put_Line(" -> The directions is [0 0 0] ... retry!");
        Pause();
        continue;
      }
      const Vec3<float> w = mat_vec(direct ? c.GD : c.GR, v1);
      // The converted vector is measured in its own basis and divided by that length. For [2 0 0]
      // in a cubic cell with a = 4, len is 8 and the direct unit vector is [0.25 0 0]; w is (32 0
      // 0), also 8 long, and gives [4 0 0]*.
      const float len2 = norm(cell::Cartesian_Components(direct ? "R" : "D", w, c));
      // Unit means a length of 1 in the cell, so the components themselves need not have squares
      // that add up to 1.
      const Vec3<float> vu{v1[0] / len, v1[1] / len, v1[2] / len};
      const Vec3<float> cu{cart[0] / len, cart[1] / len, cart[2] / len};
      const Vec3<float> wu{w[0] / len2, w[1] / len2, w[2] / len2};
      Put_Line(std::string(direct ? "                        [uvw] : [" : "                        [hkl]*: [") +
               Vec_F(v1, 9, 4) + "]  -> Unit vector: [" + Vec_F(vu, 9, 4) + "]");
      Put_Line(std::string(direct ? "   Cartesian Unit vector[uvw]c: [" : "   Cartesian Unit vector[hkl]c: [") +
               Vec_F(cu, 9, 4) + "]");
      Put_Line(std::string(direct ? "  Reciprocal Unit vector[hkl]*: [" : "      Direct Unit vector[uvw] : [") +
               Vec_F(wu, 9, 4) + (direct ? "]*" : "]"));
    }
    Put_Line(" ");
    Pause();
  }
}

}  // namespace

void Direct_Angle_Screen() {
  static const Angle_Member m{"     Angle between two directions in direct space", 52,
                              " => Enter the [uvw] indices of the  first direction (<cr> for exit): ",
                              " => Enter the [uvw] indices of the second direction (<cr> for exit): ", true, true};
  angle_screen(m, 3);
}

void Reciprocal_Angle_Screen() {
  static const Angle_Member m{"     Angle between two directions in reciprocal space", 55,
                              " => Enter the [hkl]* indices of the  first direction (<cr> for exit): ",
                              " => Enter the [hkl]* indices of the second direction (<cr> for exit): ", false, false};
  angle_screen(m, 4);
}

void Reciprocal_Direct_Angle_Screen() {
  // The reciprocal vector must stay first, because the formula and the row labels for kind 5 rely
  // on that order.
  static const Angle_Member m{
      "     Angle between two directions one in reciprocal space and the other in direct space", 91,
      " => Enter the [hkl]* indices of the reciprocal direction (<cr> for exit): ",
      " => Enter the [uvw]  indices of the   direct   direction (<cr> for exit): ", false, true};
  angle_screen(m, 5);
}

void Direct_To_Unit_Reciprocal_Screen() {
  // The null second prompt leads to the unit-vector branch; the last flag only fills the field.
  static const Angle_Member m{"     Direction in direct space => unitary direction in reciprocal space", 75,
                              " => Enter the [uvw] indices of direction (<cr> for exit): ", nullptr, true, true};
  angle_screen(m, 6);
}

void Reciprocal_To_Unit_Direct_Screen() {
  static const Angle_Member m{"     Direction in reciprocal space => unitary direction in direct space", 75,
                              " => Enter the [hkl]* indices of direction (<cr> for exit): ", nullptr, false, false};
  angle_screen(m, 7);
}

// ---------------------------------------------------------------------------
// Zones
// ---------------------------------------------------------------------------

void Zone_Axis_Screen() {
  while (true) {
    const std::array<std::string_view, 1> t{"          Zone axis common to two planes"};
    Title_Block("        GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 4, 43);
    Vec3<int> p1{}, p2{};
    Put_Prompt(" => Enter the indices (hkl) of the  first plane (3 integers or <cr> for exit): ");
    const auto l1 = Read_Line_80();
    if (!l1) return;
    if (!Integers_From(*l1, p1)) {
      Put_Line(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    Put_Prompt(" => Enter the indices (hkl) of the second plane (3 integers or <cr> for exit): ");
    const auto l2 = Read_Line_80();
    if (!l2) return;
    if (!Integers_From(*l2, p2)) {
      Put_Line(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    // The zone axis is perpendicular to both plane normals and follows from the indices alone, so
    // this screen asks for no cell. (1 0 0) and (0 1 0) give [0 0 1]; parallel planes give [0 0
    // 0].
    const Vec3<int> z = small_geometry::Vector_Product_I(p1, p2);
    Put_Line("    (Indices) Plane1  (Indices) Plane2    [Zone Axis]   ");
    Put_Line("     ==============    ==============     ============ ");
    Put_Line("      " + Vec_I(p1, 4) + "      " + Vec_I(p2, 4) + "      " + Vec_I(z, 4));
    Put_Line(" ");
    Pause();
  }
}

Zone_Box Zone_Search_Box(const cell::Cell_Type& cell, float dmin) noexcept {
  Zone_Box b;
  // Catches zero, negative and NaN values before the divisions and returns the box as constructed.
  if (!(dmin > 0.0f)) return b;
  const Vec3<float>& l = cell.Cell_Lengths;
  // A plane with spacing d has |h| at most a/d, and likewise for k with b and l with c, so this
  // box holds each plane down to dmin. The added 1 leaves a margin: a = 4 and dmin = 1 give 5.
  b.Na = nint(l[0] / dmin + 1.0f);
  b.Nb = nint(l[1] / dmin + 1.0f);
  b.Nc = nint(l[2] / dmin + 1.0f);
  // Counts h from 0 to Na but k and l on both sides of zero; limits of 5 give 6 * 11 * 11 = 726.
  // The arithmetic is in double because the product could overflow an int for a small dmin.
  b.Triples = (b.Na + 1.0) * (2.0 * b.Nb + 1.0) * (2.0 * b.Nc + 1.0);
  return b;
}

float Smallest_Zone_Dmin(const cell::Cell_Type& cell) noexcept {
  // The count falls as dmin grows: the first value on a 1e-4 grid that fits.
  float hi = 1.0e-4f;
  while (Zone_Search_Box(cell, hi).Triples > kMaxZoneTriples) hi *= 2.0f;
  // From here on dmin is counted in steps of 1e-4. The lower end 0 stands for "too small" and is
  // never evaluated, since mid lies strictly between the ends.
  long long lo_k = 0, hi_k = std::llround(static_cast<double>(hi) * 1.0e4);
  // Bisection keeps hi_k at a step that fits and lo_k at one that does not, until they are
  // neighbours. If the starting value already fitted, hi_k is 1 and the loop is skipped.
  while (hi_k - lo_k > 1) {
    const long long mid = (lo_k + hi_k) / 2;
    if (Zone_Search_Box(cell, static_cast<float>(static_cast<double>(mid) * 1.0e-4)).Triples > kMaxZoneTriples)
      lo_k = mid;
    else
      hi_k = mid;
  }
  return static_cast<float>(static_cast<double>(hi_k) * 1.0e-4);
}

std::vector<Zone_Plane> Planes_At_Zone_Axis(const cell::Cell_Type& cell, const Vec3<int>& plane,
                                            const Vec3<int>& zone, float ang1, float ang2, float dmin) {
  std::vector<Zone_Plane> out;
  const Zone_Box b = Zone_Search_Box(cell, dmin);
  // Repeats the limit the screen checks, so that a direct call cannot start an unbounded search
  // either; a refused box gives an empty list, just as a zero zone axis does.
  if (b.Triples <= 0.0 || b.Triples > kMaxZoneTriples) return out;
  const bool zone_zero = zone[0] == 0 && zone[1] == 0 && zone[2] == 0;
  if (zone_zero) return out;
  const Vec3<float> p{static_cast<float>(plane[0]), static_cast<float>(plane[1]), static_cast<float>(plane[2])};
  const Vec3<float> cp = cell::Cartesian_Components("R", p, cell);
  const float lp = norm(cp);
  // With h starting at 0, only one of a plane and its opposite is tried when h is not zero; for h
  // = 0 both signs of k and l are visited. The descending k and l fix the order of the list.
  for (int h = 0; h <= b.Na; ++h)
    for (int k = b.Nb; k >= -b.Nb; --k)
      for (int l = b.Nc; l >= -b.Nc; --l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Vec3<int> t{h, k, l};
        // Multiples of a plane have the same direction: (2 2 0) is passed over because (1 1 0)
        // already stands for it.
        if (!maths::Is_Coprime_Vec(t)) continue;
        // A zero product means that t is parallel to the given plane. If the given plane is (0 0
        // 0) this holds for every t, so the division by lp further down is never reached with a
        // zero length.
        const Vec3<int> zz = small_geometry::Vector_Product_I(plane, t);
        // Two zero vectors are not compared (their collinearity means nothing).
        if (zz[0] == 0 && zz[1] == 0 && zz[2] == 0) continue;
        if (!maths::Collinear_I(zz, zone, 3)) continue;
        const Vec3<float> tf{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
        const Vec3<float> c = cell::Cartesian_Components("R", tf, cell);
        const float cosine = clamp1(dot(cp, c) / lp / norm(c));
        // The angle listed is the supplement of the one between the normals. In a cubic cell (1 0
        // 0) and (1 1 0) have normals 45 degrees apart and are listed with 135, so ang1 and ang2
        // have to be given on that scale.
        const float v = 180.0f - maths::ArcCos_Deg_sp(cosine);
        // Both ends of the interval are included; with ang1 above ang2 nothing matches.
        if (ang1 <= v && v <= ang2) out.push_back({t, v});
      }
  return out;
}

void Planes_At_Zone_Axis_Screen() {
  while (true) {
    const std::array<std::string_view, 2> t{"    List of planes intersecting a given one at a particular Zone Axis",
                                            "   Forming an angle with the given plane within the interval [ang1,ang2]"};
    Title_Block("                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 4, 65);
    if (!Require_Cell()) return;
    Vec3<int> p{}, z{};
    float ang[2] = {0.0f, 0.0f};
    float dmin = 0.0f;
    Put_Prompt(" => Enter the (hkl) indices of the     Plane (<cr> for exit): ");
    auto l = Read_Line_80();
    if (!l) return;
    if (!Integers_From(*l, p)) {
      Put_Line(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    Put_Prompt(" => Enter the [uvw] indices of the Zone Axis (<cr> for exit): ");
    l = Read_Line_80();
    if (!l) return;
    if (!Integers_From(*l, z)) {
      Put_Line(" -> Error in the indices ... retry!");
      Pause();
      continue;
    }
    Put_Prompt(" => Enter the angular range to consider (<cr> for exit): ");
    l = Read_Line_80();
    if (!l) return;
    if (!Reals_From(*l, ang, 2)) {
      Put_Line(" -> Error in ang1-ang2 ... retry!");
      Pause();
      continue;
    }
    Put_Prompt(" => Enter the minimum d-spacing of planes (<cr> for exit): ");
    l = Read_Line_80();
    if (!l) return;
    if (!Reals_From(*l, &dmin, 1)) {
      Put_Line(" -> Error in dmin ... retry!");
      Pause();
      continue;
    }
    // Has to come before the count, because the search box computes no count for a dmin that is
    // not positive.
    if (!(dmin > 0.0f)) {
      Put_Line(" -> The minimum d-spacing must be positive ... retry!");
      Pause();
      continue;
    }
    // Checked here as well as in the search so that the user gets a reason and a usable value
    // instead of an empty list. The suggestion lies on a 1e-4 grid, which suits the four decimals
    // printed.
    if (Zone_Search_Box(geometry_state.Current_Cell, dmin).Triples > kMaxZoneTriples) {
      Put_Line(" -> Too many index triples for this d-spacing: the smallest allowed is " +
               std::string(textio::trim(textio::fmt_f(Smallest_Zone_Dmin(geometry_state.Current_Cell), 12, 4))) +
               " angstrom ... retry!");
      Pause();
      continue;
    }
    Put_Line(" ");
    Put_Line(" => List of planes intersecting (" + Vec_I(p, 3) + ") at the zone axis: [" + Vec_I(z, 3) + "]");
    int n = 0;
    // When no plane qualifies, the heading stands alone and the screen goes on to the pause.
    for (const Zone_Plane& zp : Planes_At_Zone_Axis(geometry_state.Current_Cell, p, z, ang[0], ang[1], dmin)) {
      ++n;
      Put_Line("    #" + textio::fmt_i(n, 5) + "  (hkl):" + Vec_I(zp.Hkl, 4) + "  Angle:" +
               textio::fmt_f(zp.Angle, 9, 3) + " degrees");
    }
    Put_Line(" ");
    Pause();
  }
}

// ---------------------------------------------------------------------------
// Change of basis
// ---------------------------------------------------------------------------

void Basis_Change_Screen() {
  while (true) {
    const std::array<std::string_view, 1> t{"     Basis change matrix => get new unit cell parameters"};
    Title_Block("        GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 1, 58);
    if (!Require_Cell()) return;
    Put_Prompt(" => Enter the transformation (<cr> for exit), e.g. 2a+b,c,-b: ");
    const auto line = Read_Line_80();
    if (!line) return;
    // The axis letters are matched against "abc", so lowering the case first lets "2A+B,C,-B" be
    // read like the example in the prompt.
    const std::string text = strings::Lower_Case_Copy(*line);
    Mat3<float> m{};
    strings::Read_Symbolic_Matrix(text, m, "abc");
    // The row reader takes a term without a, b or c for a constant and
    // passes over it: a letter of no axis ('d' in 2a+d) would give a cell
    // the text does not describe.
    if (!strings::Strings_Error) strings::Check_Matrix_Symbols(text, "abc");
    if (strings::Strings_Error) {
      Put_Line(" => " + std::string(strings::Strings_Error_Text.trimmed()));
      Pause();
      continue;
    }
    Put_Line(" => Matrix corresponding to trasformation: " + std::string(textio::trim_right(text)));
    // Shows how the text was understood, one new axis per row: 2a+b,c,-b gives 2 1 0, then 0 0 1,
    // then 0 -1 0.
    for (const auto& row : m) Put_Line("         " + Vec_F(row, 9, 5));
    cell::Cell_Type changed;
    // The new cell stays in a local variable and is not stored as the current one, so each pass
    // transforms the same starting cell.
    cell::Transformed_Cell_Parameters(geometry_state.Current_Cell, m, changed);
    Put_Line(" ");
    Put_Line(" ============================");
    Put_Line(" => New metric information <=");
    Put_Line(" ============================");
    cell::Write_Cell_Metrics(changed);
    Put_Line(" ");
    Pause();
  }
}

// ---------------------------------------------------------------------------
// Euler frame
// ---------------------------------------------------------------------------

Mat3<float> Euler_Frame(float chi, float phi, float theta) noexcept {
  const float cf = maths::Cos_Deg_sp(phi), sf = maths::Sin_Deg_sp(phi);
  const float ct = maths::Cos_Deg_sp(theta), st = maths::Sin_Deg_sp(theta);
  const float cc = maths::Cos_Deg_sp(chi), sc = maths::Sin_Deg_sp(chi);
  Mat3<float> r{};
  // The three vectors are the columns of Rz(phi) * Ry(theta) * Rz(chi): a turn by chi about z,
  // then theta about y, then phi about z. With chi = phi = 0 and theta = 90 they become u = (0 0
  // -1), v = (0 1 0) and w = (1 0 0).
  const Vec3<float> u{cf * ct * cc - sf * sc, sf * ct * cc + cf * sc, -st * cc};
  const Vec3<float> v{-cf * ct * sc - sf * cc, cf * cc - sf * ct * sc, st * sc};
  const Vec3<float> w{cf * st, sf * st, ct};
  // The vectors go into columns, the row index being the Cartesian component. The code that prints
  // them and measures angles reads r[0][k], r[1][k], r[2][k] and depends on this layout.
  for (std::size_t i = 0; i < 3; ++i) {
    r[i][0] = u[i];
    r[i][1] = v[i];
    r[i][2] = w[i];
  }
  return r;
}

namespace {

// false when the screen is left (blank answer).
bool euler_vector_part(const Mat3<float>& r, bool direct) {
  // An error asks for the vector again inside this loop, so the Euler angles already typed are
  // kept. One valid vector ends it with true.
  while (true) {
    Put_Prompt(direct ? " => Enter the components of a direct space vector (<cr> for exit): "
                      : " => Enter the components of a reciprocal space vector (<cr> for exit): ");
    const auto line = Read_Line_80();
    if (!line) return false;
    Vec3<float> x{};
    if (!Reals_From(*line, x.data(), 3)) {
      Put_Line(" -> Error in the components ... retry!");
      Pause();
      continue;
    }
    // The vector is brought into the Cartesian system in which u, v and w are expressed, so that
    // plain dot products give the angles.
    const Vec3<float> c = cell::Cartesian_Components(direct ? "D" : "R", x, geometry_state.Current_Cell);
    const float len = norm(c);
    if (!(len > 0.0f)) {
      // Without a cell (or for a zero vector) there is no direction to measure.
      Put_Line(" -> The direction has no length in the current cell ... retry!");
      Pause();
      continue;
    }
    Put_Line(" => The angles of the direction [" + Vec_F(x, 10, 5) +
             (direct ? "] with vectors u,v & w are:" : "]* with vectors u,v & w are:"));
    const char* labels[3] = {"    Angle(u,h) =", "    Angle(v,h) =", "    Angle(w,h) ="};
    for (std::size_t k = 0; k < 3; ++k) {
      // Column k is a unit vector, so dividing by the length of c alone gives the cosine. With all
      // Euler angles 0 the frame is the Cartesian one, and a vector along x gives 0, 90 and 90
      // degrees.
      const Vec3<float> f{r[0][k], r[1][k], r[2][k]};
      const float a = maths::ArcCos_Deg_sp(clamp1(dot(f, c) / len));
      Put_Line(std::string(labels[k]) + textio::fmt_f(a, 10, 5) + " Complementary:" +
               textio::fmt_f(180.0f - a, 10, 5));
    }
    return true;
  }
}

}  // namespace

// Each pass takes one set of angles, prints the frame, then measures one direct and one reciprocal
// vector against it. The frame needs no cell; only the vector part uses the current one.
void Euler_Frame_Screen() {
  while (true) {
    const std::array<std::string_view, 2> t{"           Enter Euler angles to get new Cartesian system u,v,w",
                                            "    Calculate the angles of u,v,w with a direct and a reciprocal directions"};
    Title_Block("                  GENERAL CRYSTALLOGRAPHY CALCULATOR ", t, 4, 71);
    Put_Prompt(" => Enter the Angles Chi, Phi, Theta (<cr> for exit): ");
    const auto line = Read_Line_80();
    if (!line) return;
    float a[3] = {0.0f, 0.0f, 0.0f};
    if (!Reals_From(*line, a, 3)) {
      Put_Line(" -> Error in the angles ... retry!");
      Pause();
      continue;
    }
    const Mat3<float> r = Euler_Frame(a[0], a[1], a[2]);
    Put_Line(" => The unit vectors of the reference system <u,v,w>,");
    Put_Line("    given in the Standard Cartesian system, are:");
    const char* names[3] = {" => u =(", " => v =(", " => w =("};
    // Components that print as zero are shown without the sign of their rounding.
    const auto shown = [](float x) { return std::fabs(x) < 5.0e-6f ? 0.0f : x; };
    // Prints the columns of r. The limit 5.0e-6 is half a unit of the fifth decimal shown, so
    // -0.000003 appears as a plain zero.
    for (std::size_t k = 0; k < 3; ++k)
      Put_Line(std::string(names[k]) + Vec_F({shown(r[0][k]), shown(r[1][k]), shown(r[2][k])}, 10, 5) + ")");
    // A blank answer for either vector leaves the whole screen, not just the question.
    if (!euler_vector_part(r, true)) return;
    if (!euler_vector_part(r, false)) return;
    Put_Line(" ");
    Pause();
  }
}

}  // namespace tavelox::calculator
