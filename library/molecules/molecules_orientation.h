// Rotation matrix of a rigid molecule from its three orientation angles
// (degrees). M[i][j] is row i, column j. No error state: every input gives a
// matrix.
#ifndef TAVELOX_MOLECULES_ORIENTATION_H
#define TAVELOX_MOLECULES_ORIENTATION_H

#include <string_view>

#include "foundations/core_matrix.h"

namespace tavelox::molecules {

// Kind beginning with 'E' (upper case only): Euler angles alpha, beta, gamma,
// M = Rz(alpha) Rx(-beta) Rz(gamma). Any other kind, an empty one included:
// polar angles Phi, Theta, Chi, M = Rz(Phi) Ry(Theta) Rz(Chi), whose third
// column points along (Theta from +z, Phi from +x).
void Orientation_Matrix_From_Angles(std::string_view Kind, float Angle1, float Angle2, float Angle3,
                                    Mat3<float>& M) noexcept;

}  // namespace tavelox::molecules

#endif
