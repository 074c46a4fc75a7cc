// Orientation matrix of a molecule. Single-precision degree trigonometry of the
// maths module, products in float, so that stored matrices agree bit for bit
// with those the conversions compute again from the same angles.
#include "molecules/molecules_orientation.h"

#include "foundations/maths_state.h"

namespace tavelox::molecules {

void Orientation_Matrix_From_Angles(std::string_view Kind, float Angle1, float Angle2, float Angle3,
                                    Mat3<float>& M) noexcept {
  float a = Angle1;
  const float b = Angle2;
  float c = Angle3;
  // Euler angles are the polar form with the first and last axes turned by a
  // quarter turn about z.
  if (!Kind.empty() && Kind.front() == 'E') {
    a = a + 90.0f;
    c = c - 90.0f;
  }
  const float ca = maths::Cos_Deg_sp(a), sa = maths::Sin_Deg_sp(a);
  const float cb = maths::Cos_Deg_sp(b), sb = maths::Sin_Deg_sp(b);
  const float cc = maths::Cos_Deg_sp(c), sc = maths::Sin_Deg_sp(c);
  M[0][0] = ca * cb * cc - sa * sc;
  M[1][0] = sa * cb * cc + ca * sc;
  M[2][0] = -(cc * sb);
  M[0][1] = -(ca * cb * sc) - sa * cc;
  M[1][1] = ca * cc - sa * cb * sc;
  M[2][1] = sc * sb;
  M[0][2] = ca * sb;
  M[1][2] = sa * sb;
  M[2][2] = cb;
}

}  // namespace tavelox::molecules
