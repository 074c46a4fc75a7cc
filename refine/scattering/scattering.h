// Scattering factors of the chemical species of a refinement job: the
// species table of each pattern built from the library's X-ray, element,
// anomalous-dispersion and magnetic <j0>..<j6> tables (listed on unit 7),
// user-tabulated form factors, the fit of X-ray coefficients to tabulated
// points, and the structure factor with phase angle of one reflection of a
// crystal phase. s2 = (sin(theta)/lambda)^2 in 1/Angstrom^2; species, pattern,
// phase, atom and reflection numbers are 1-based. Failures (a name found
// nowhere, a 17th species) stop the run through the front end's stop box.
// Mott-Bethe conversion: fe(s) = 0.023934 (Z - fx(s))/s^2 (International
// Tables for Crystallography, Vol. C, 4.3.1).
#ifndef REFINE_SCATTERING_SCATTERING_H
#define REFINE_SCATTERING_SCATTERING_H

#include <array>
#include <span>

namespace refine::scattering {

// The object keywords in table order; X-ray patterns accept entries 1-8,
// neutron patterns 1-15, the magnetic section 9-15.
inline constexpr std::array<const char*, 15> kObjectKeywords = {"SPHS", "PARA", "ELLI", "CYLI", "SASH",
                                                                "TORE", "SPHE", "ANOM", "MPOL", "DIPO",
                                                                "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

// Finds or creates the species of every atom of phase p (nat atoms, after
// those of phases 1..p-1) in the species table of pattern g, by the
// radiation |Jtyp| of p in g (1 or 3 neutrons, 4 electrons, else X-rays).
// nsc = |Nsc| of g; anomalous_column 1..5 (Cr, Fe, Cu, Mo, Ag K-alpha1).
void Set_Scattering_Tables(int g, int p, int nat, int nsc, int anomalous_column, int jtyp);

// The X-ray coefficients of species s of pattern g from the library's table.
void Lookup_Xray_Coefficients(int s, int g);

// The user table of species s of pattern g at abscissa x, linear between its
// points and held at its end values; y is left as it is when the table has
// no point or its abscissae are not ascending.
void Interpolate_Species_Table(int g, float x, int s, float& y) noexcept;

// ---------------------------------------------------------------------------
// Fit of X-ray coefficients to the pattern's tabulated points.
// ---------------------------------------------------------------------------
inline constexpr int kFitCoefficients = 10;
using Fit_Vector = std::array<float, kFitCoefficients>;

struct FF_Fit_Work_Type {
  int Fit_Point_Count = 0;
  std::array<float, 60> Fit_S2{};
  std::array<float, 60> Fit_Values{};
  Fit_Vector Fit_Coefficients{};  // (a1, b1), ..., (a4, b4), (c, 0)
};
FF_Fit_Work_Type& FF_Fit_Work() noexcept;

// Fits items 1..10 of the record of species s of pattern g to the first n
// points of the pattern's FF_Fit_Abscissa/FF_Fit_Values (three iterations).
// n outside 1..60 (or s outside 1..16) is refused with a message line.
void Fit_Xray_Coefficients(int s, int n, int g);
void FF_Fit_Objective(const Fit_Vector& p, float& f) noexcept;
void FF_Fit_Gradient(const Fit_Vector& p, Fit_Vector& gradient) noexcept;
// Variable-metric (Davidon-Fletcher-Powell) minimisation of the fit's
// objective over the first n (at most 10) entries of x, iter iterations. An
// iteration whose step cannot be formed (a zero denominator, a negative
// discriminant, a value that is not finite) ends the search at the last
// finite point.
void Variable_Metric_Minimise(std::span<float> x, int iter, int n) noexcept;

// ---------------------------------------------------------------------------
// Structure factor of a crystal phase.
// ---------------------------------------------------------------------------
// |F|^2 of reflection k of pattern n, phase p: nsym operators of the phase's
// space group, nat atoms after atom offset, cen 1 acentric / 2 centric, h the
// indices, s2. Stores ASFA/BSFA (unscaled), FHASEN on request, and adds the
// derivatives of |F|^2 by the refined atom items, times their multipliers,
// to DERIV. Atoms of extended objects (negative species numbers) are not
// summed here. An electron reflection at s2 = 0 is skipped with a listing line.
void Nuclear_SF_Crystal_Phase(int n, int k, int p, int nsym, int nat, int offset, int cen,
                              const std::array<float, 3>& h, float s2, float& f2);

// The fit's work area back to zero.
void Reset_Scattering_State() noexcept;

}  // namespace refine::scattering

#endif
