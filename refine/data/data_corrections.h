// Sample corrections of the data: the extinction factor of a reflection
// intensity y = (1 + 2x + A x^2/(1 + B x))^(-1/2) with its derivatives in the
// two extinction parameters; the ten coefficients of the absorption factor of
// a cylindrical sample as functions of sin(theta) (one block, the last call
// wins); and a pattern's intensity-correction function (a table of points or
// polynomial coefficients, Cor_* of the pattern). Single precision; no error
// state: degenerate arguments get the values documented below.
#ifndef REFINE_DATA_DATA_CORRECTIONS_H
#define REFINE_DATA_DATA_CORRECTIONS_H

#include <array>

namespace refine::data {

// R: R0 (multiplies b), R1 (divides c), A and B of the formula. model 1
// (h = 1/sqrt(1 + f^2/(2 d^2))) or 2 (h = 1/(1 + f/g)); other models give
// y = 1 and zero derivatives. c = 0, d = 0 and R1 = 0 give the limits of the
// formulas, which are written so as not to divide by them: with d = 0, y = 1
// and dy/dd is the slope of y as d grows from 0 (not zero: a refinement can
// move d off 0); with R1 = 0 the term f = 1.5 c/R1 is infinite and y its
// limit. At the pole of model 2 (1.5 d = -1.5 c/R1) y = 1, derivatives 0.
void Extinction_Y_Factor(float b, const std::array<float, 4>& R, float c, float d, int model, float& y,
                         float* y_c = nullptr, float* y_d = nullptr);

// C1 .. C10 of the absorption factor of a cylinder for sin(theta) s (C3 .. C10
// are evaluated at sin^2(theta), the variable of their fit, and C10 at s = 0
// is 0.00044365 - 0.0004259, a positive asymptote): with the
// absorption variable x (mu R), exp(-(C1 + C2 x) x) (Iabscor 2), and
// exp(-x (C3 + C4 x + C5 x^2 + C6 x^3)) for x < 3, C10 + (C7 - C10)/(1 +
// C8 (x - 3))^C9 for x >= 3 (Iabscor 4).
void Cylinder_Absorption_Coeffs(float s);
const std::array<float, 10>& Absorption_Coefficients() noexcept;
// The two factors from the block for x.
float Cylinder_Absorption_2(float x) noexcept;
float Cylinder_Absorption_4(float x) noexcept;

// The correction function of pattern n at w: linear interpolation in the
// table (Cor = 1; the end intervals extend, equal abscissae give the value
// of the first of them, a table of one entry its value, none 0), else the
// polynomial of Cor_Count coefficients.
void Correction_Function_Value(int n, float w, float& value);
// 0.5 v^4 TOF_2Theta times the table value (Cor = 1), or the polynomial
// (Cor_Form = 1), or 1.
void Scaled_Correction_Factor(int n, float v, float w, float& value);

// The coefficient block back to zeros.
void Reset_Corrections() noexcept;

}  // namespace refine::data

#endif
