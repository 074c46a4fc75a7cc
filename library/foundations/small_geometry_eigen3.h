// Geometry utilities: Jacobi eigen-analysis of a real symmetric 3x3 matrix,
// a 3x3 inverse that reports singularity, and the centre of a set of points.
// Single precision; every routine clears Geom_Error / Geom_Error_Text on
// entry and sets them on failure.
#ifndef TAVELOX_FOUNDATIONS_GEOMETRY_EIGEN3_H
#define TAVELOX_FOUNDATIONS_GEOMETRY_EIGEN3_H

#include <span>

#include "foundations/small_geometry_vectors.h"
#include "foundations/core_matrix.h"

namespace tavelox::small_geometry {

// Eigenvalues (unsorted, in the order of the final diagonal) and eigenvectors
// as columns: eigvec[.][k] belongs to eigval[k]. Only the upper triangle of a
// is read. The zero matrix gives zero eigenvalues and the identity.
void Eigen_Symmetric_3x3(const Mat3<float>& a, Vec3<float>& eigval, Mat3<float>& eigvec) noexcept;

// ier = 0 and ainv = a^-1; when |det| < 1.0e-20, ier = 1 and ainv holds the
// adjugate, not divided, with the error state set.
void Inverse_3x3_Checked(const Mat3<float>& a, Mat3<float>& ainv, int& ier) noexcept;

// centroid: the point equidistant from the first n points (the circumcentre
// of three points, the centre of the least-squares sphere through more);
// barycentre: their mean. Both stay zero on failure.
void Get_Centroid(int n, std::span<const Vec3<float>> points, Vec3<float>& centroid, Vec3<float>& barycentre) noexcept;

}  // namespace tavelox::small_geometry

#endif
