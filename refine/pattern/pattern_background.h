// The pieces of the background models shared by the per-cycle background
// (Compute_Pattern_Background) and the point tail's derivatives, so that the
// derivatives are those of the background actually computed.
#ifndef REFINE_PATTERN_PATTERN_BACKGROUND_H
#define REFINE_PATTERN_PATTERN_BACKGROUND_H

#include <array>
#include <optional>

namespace refine::pattern::detail {

// The stored profile interpolated at the transformed abscissa of point i
// (before a and b) and its slope by the transformed abscissa; nothing for a
// pattern of one point, a zero step or a free-abscissa point at Thmin.
struct Transformed_Point {
  float Raw = 0.0f;
  float Slope = 0.0f;
};
std::optional<Transformed_Point> Transformed_Background(int i, int n) noexcept;

// Value of additional background profile u at point i of pattern n (0 outside
// what the set-up read), and the number of profiles the pattern uses.
float Background_Profile_Value(int i, int u, int n) noexcept;
int Background_Profile_Count(int n) noexcept;

// The background points of pattern n, with the closing point at Thmax when
// the last one lies at or below it (a view: coefficient m + 1 belongs to
// another item, so the closing point takes the height of point m).
struct Background_Point_View {
  const float* Positions = nullptr;
  int M = 0;             // the points given
  bool Closing = false;  // point M + 1 at Thmax
  float Thmax = 0.0f;
  int count() const noexcept { return Closing ? M + 1 : M; }
  float position(int k) const noexcept { return k <= M ? Positions[k - 1] : Thmax; }
  int item(int k) const noexcept { return k <= M ? k : M; }  // the coefficient of its height
};
Background_Point_View Background_Points(int n) noexcept;
// The point nearest the first background position p1 (1 when p1 < Thmin).
int First_Interpolated_Point(int n, float p1) noexcept;

// Q of the Debye-like terms at abscissa x (0: no term).
double Debye_Q(int n, float x) noexcept;
// The polynomial's variable max(x, 0.1)/Bkpos - 1 (0 for a zero Bkpos).
float Polynomial_Variable(int n, float x) noexcept;
// The Chebyshev variable clamped to [-1, 1] (0 when Thmax = Thmin).
float Chebyshev_Variable(int n, float x) noexcept;
// The factor of the cosine series' argument (180/Thmax for time of flight).
float Cosine_Factor(int n) noexcept;

}  // namespace refine::pattern::detail

#endif
