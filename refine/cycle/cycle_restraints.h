// Soft restraints as extra observations of the normal equations: general
// linear restraints on refined parameters, and per phase interatomic
// distances, bond angles (through the symmetry codes +-1..+-36 of the
// library's rotation table, minus meaning the rotation followed by the
// inversion) and magnetic moments. Weight chi2/sigma^2; each restraint adds
// w*Delta*J to VX and w*J*J' to the upper triangle of RJAC, with one J per
// refined parameter (summed over the items that share it). Distances in
// angstroms, angles in degrees (derivatives in degrees per unit), fractional
// coordinates; the cell of pattern 1. No error state: a restraint that
// cannot be formed is skipped with a warning line.
#ifndef REFINE_CYCLE_CYCLE_RESTRAINTS_H
#define REFINE_CYCLE_CYCLE_RESTRAINTS_H

#include <array>

namespace refine::cycle {

using Vec3f = std::array<float, 3>;

// The cell of a restraint: lengths and the cosines of alpha, beta, gamma.
struct Restraint_Cell {
  float a = 1.0f, b = 1.0f, c = 1.0f;
  float cos_alpha = 0.0f, cos_beta = 0.0f, cos_gamma = 0.0f;
};
// From a, b, c (angstroms) and alpha, beta, gamma (degrees).
Restraint_Cell Make_Restraint_Cell(const std::array<float, 6>& cell) noexcept;

// The image s*R_k*x + t of a fractional position under the signed code +-k;
// false (x unchanged) for a code outside +-1..+-36.
bool Restraint_Image(int code, const Vec3f& t, const Vec3f& x, Vec3f& image) noexcept;
// s*R_k^T*g, the derivative carried back through the image.
Vec3f Restraint_Image_Transpose(int code, const Vec3f& g) noexcept;

// Distance d between x1 and the image of x2 under (code, t); D1 = d*dd/dx1
// and D2 = d*dd/dx2. d = 0 gives zero derivatives.
struct Distance_Result {
  float d = 0.0f;
  Vec3f D1{}, D2{};
  bool valid = false;  // a usable symmetry code
};
Distance_Result Restrained_Distance(const Restraint_Cell& cell, const Vec3f& x1, const Vec3f& x2, int code,
                                    const Vec3f& t) noexcept;

// Angle A-B-C (degrees, B the vertex) of the images of B and C under their
// codes and translations, and its derivatives in degrees per unit of each
// atom's fractional coordinates. degenerate: a zero arm or collinear atoms.
struct Angle_Result {
  float theta = 0.0f;
  Vec3f DA{}, DB{}, DC{};
  bool valid = false;
  bool degenerate = false;
};
Angle_Result Restrained_Angle(const Restraint_Cell& cell, const Vec3f& xA, const Vec3f& xB, const Vec3f& xC,
                              int code_b, const Vec3f& t_b, int code_c, const Vec3f& t_c) noexcept;

// The restraint routines of a cycle; both read VALX, Atom_Data and the
// restraint lists and add to RJAC and VX.
void Add_Linear_Restraints(float chi2);
void Add_Phase_Restraints(float chi2);

}  // namespace refine::cycle

#endif
