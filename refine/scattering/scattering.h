// Scattering factors of the chemical species of a refinement job: the
// species table of each pattern built from the library's X-ray, element,
// anomalous-dispersion and magnetic <j0>..<j6> tables (listed on unit 7),
// user-tabulated form factors, the fit of X-ray coefficients to tabulated
// points, the structure factor with phase angle of one reflection of a
// crystal phase with its derivatives, and the form factors of extended
// objects (spheres, spheroids, cylinders, boxes, harmonic expansions) that
// stand in place of atoms. s2 = (sin(theta)/lambda)^2 in 1/Angstrom^2; species, pattern,
// phase, atom and reflection numbers are 1-based. Failures (a name found
// nowhere, a 17th species) stop the run through the front end's stop box.
// Mott-Bethe conversion: fe(s) = 0.023934 (Z - fx(s))/s^2 (International
// Tables for Crystallography, Vol. C, 4.3.1).
#ifndef REFINE_SCATTERING_SCATTERING_H
#define REFINE_SCATTERING_SCATTERING_H

#include <array>
#include <span>
#include <string_view>

#include "refine/job/job_data.h"
#include "refine/scattering/scattering_modes.h"
#include "refine/scattering/scattering_modulated.h"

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
// In the magnetic section an "MPOL" atom, and a "DIPO", "QUAD" or "HXAP"
// atom whose radial model code is 0..l (the tabulated <jL>), get minus the
// <j0>..<j6> species of the ion "M" + label as Atom_Magnetic_Species; an ion
// found nowhere stops the run.
void Set_Scattering_Tables(int g, int p, int nat, int nsc, int anomalous_column, int jtyp);

// The X-ray coefficients of species s of pattern g from the library's table.
void Lookup_Xray_Coefficients(int s, int g);

// User species s of pattern g (one of the first |Nsc|) from its entry of the
// control file: its name, f' and f'' (for neutrons the real and imaginary
// scattering length), and, unless its coefficients are looked up (kind 2),
// its record: for Nsc > 0 the nine coefficients a1, b1, ..., a4, b4, c with
// f(0) and Z, for Nsc < 0 the table's values with their abscissae.
void Store_User_Species(int g, int s, const job::Scattering_Entry& e, int nsc);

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
// to DERIV. Atoms of extended objects (negative species numbers) take their
// form factor, its f'' and its item derivatives from Object_Form_Factor once
// per operator. An electron reflection at s2 = 0 is skipped with a listing line.
void Nuclear_SF_Crystal_Phase(int n, int k, int p, int nsym, int nat, int offset, int cen,
                              const std::array<float, 3>& h, float s2, float& f2);

// ---------------------------------------------------------------------------
// Crystal structure factor with the form factors of extended objects. The
// sums are templates over the scalar: float in the run, double for checks by
// finite differences. beta items are used as stored (exp(-h'.beta.h')).
// ---------------------------------------------------------------------------
inline constexpr int kObjectItems = 64;  // atom items, 1-based item j at index j-1
inline constexpr int kMaxObjects = 100;  // shape objects of a job
inline constexpr int kShapeDerivatives = 12;

// The two derivative arrays that the form-factor routines fill (real and
// imaginary part of the form factor by the 64 atom items).
template <class T>
struct Object_FF_Derivs_Type {
  std::array<T, kObjectItems> Real{};
  std::array<T, kObjectItems> Imag{};
};

// |F|^2 (Y m^2, Y the Friedel mean, or |F(h)|^2 for |Irf| = 4 with an
// integrated-data kind below 2 in absolute value) of reflection k of pattern
// n for phase p: nsym reduced operators, nat atoms after offset, cen 1
// acentric, h the indices and s2 = (sin(theta)/lambda)^2. Writes ASFA = m A,
// BSFA = m B (unless Irf is 3 or -4, whose stored parts are added), FHASEN
// when Fou or Rpa = -1 ask for it, and adds m^2 * multiplier * dY/dp of every
// refined atom item to DERIV when the cycle's derivative switch is on, |Cry|
// < 2 and the phase has refined atom items. F(-h) is summed beside F(h),
// objects expanded in harmonics ("SASH") taken at -h'. nsym counts the summed
// operators (with the inversion off the origin, its images too); m and m^2
// are the phase's Sym_Factor and Sym_Factor2. The refined items and the
// operators as reals are gathered once per phase, pattern and Cycle_Number
// (codewords and the group are fixed within a cycle). A species or model
// number outside its table stops the job naming the atom (result 0).
void Nuclear_SF_Crystal(int n, int k, int p, int nsym, int nat, int offset, int cen,
                        const std::array<float, 3>& h, float s2, float& result);
// The parts Nuclear_SF_Crystal stores per reflection (ASFA, BSFA, FHASEN),
// held for a reflection computed ahead on another thread. Electron_At_Zero:
// the sum found an ion's electron factor at s = 0 (no value, result 0) and
// left its listing line to Store_Crystal_Parts, on the job's thread.
struct Crystal_Stored_Parts {
  bool Has_A = false, Has_B = false, Has_Phase = false;
  float A = 0.0f, B = 0.0f, Phase = 0.0f;
  bool Electron_At_Zero = false;
};
// Whether reflections of crystal phase p in pattern n can be computed ahead
// on other threads by Nuclear_SF_Crystal_Ahead: the phase's atoms gathered
// without a stop, every sash model known, and the cycle's set-up of its
// shape objects made here (its listing lines written now, in the order of
// the first sum), after which the form factors only read; a combined
// nuclear and magnetic phase (|Jbt| 10) with objects other than sash
// densities stays on the job's thread. Electron data go too. Called on the
// job's thread before the reflections go out.
bool Nuclear_SF_Crystal_Ahead_Ready(int n, int p, int nsym, int nat, int offset);
// Nuclear_SF_Crystal on a thread of its own: F^2 into result, the
// derivatives added into deriv (as many entries as DERIV, zeroed by the
// caller) instead of DERIV, the stored parts into parts instead of the job's
// arrays; the same bits as Nuclear_SF_Crystal.
void Nuclear_SF_Crystal_Ahead(int n, int k, int p, int nsym, int nat, int offset, int cen,
                              const std::array<float, 3>& h, float s2, float& result, std::span<float> deriv,
                              Crystal_Stored_Parts& parts);
// The stored parts of reflection k written where Nuclear_SF_Crystal writes
// them, and the listing line of an electron factor at s = 0 when the sum
// left it there.
void Store_Crystal_Parts(int n, int k, const Crystal_Stored_Parts& parts);

// The crystal sum of the fast constant-wavelength route (point atoms with the
// Gaussian form factors of their species, isotropic and anisotropic
// temperature factors; derivatives by x, y, z, Biso, Occ and the betas in
// one pass). With parts null ASFA, BSFA and FHASEN are written and the
// derivatives added to DERIV; else their values go to parts and the
// derivatives are added to deriv (indexed as DERIV, zeroed by the caller).
// Reads the job alone otherwise and keeps its scratch per thread, so that
// with its own deriv and parts a call may run on any thread, same bits.
void Nuclear_SF_Crystal_Fast(int n, int k, int p, int nsym, int nat, int offset, int cen,
                             const std::array<float, 3>& h, float s2, float& f2, std::span<float> deriv,
                             Crystal_Stored_Parts* parts);

// The structure factors a reflection stage can take computed ahead on other
// threads: the kind of sum phase p of pattern n needs (fast: the fast
// route's own crystal sum), or None when its reflections must be summed on
// the job's thread (a stop while gathering, an unknown sash model, objects
// or electron data of a modulated phase, phase kinds whose sums keep shared
// work areas). Called on the job's thread
// before the reflections go out: it builds what the sums only read after.
// Modulated_Nuclear (|Jbt| 15) is the nuclear part of a modulated phase
// (Nuclear_SF_Modulated). The magnetic parts of phases go ahead through
// Magnetic_SF_Ahead_Ready and a Magnetic_SF_Sink_Scope (scattering_magnetic_sf.h).
enum class Ahead_Kind { None, Crystal, Crystal_Fast, Symmetry_Modes, Modulated_Nuclear };
Ahead_Kind Structure_Factor_Ahead_Kind(int n, int p, int nsym, int nat, int offset, bool fast);
// The sum of that kind for reflection k on the calling thread: F^2 into
// result, the derivatives added into deriv (as many entries as DERIV, zeroed
// by the caller), the stored parts into parts; the same bits as the sum on
// the job's thread (Nuclear_SF_Crystal, Nuclear_SF_Crystal_Fast,
// Nuclear_SF_Symmetry_Modes, Nuclear_SF_Modulated) followed by Store_Crystal_Parts and the
// derivatives added to a cleared DERIV.
void Structure_Factor_Ahead(Ahead_Kind kind, int n, int k, int p, int nsym, int nat, int offset, int cen,
                            const std::array<float, 3>& h, float s2, float& result, std::span<float> deriv,
                            Crystal_Stored_Parts& parts);
// The same in double precision; the derivatives go to deriv (indexed by
// parameter number - 1, as DERIV) instead of DERIV.
void Nuclear_SF_Crystal_dp(int n, int k, int p, int nsym, int nat, int offset, int cen,
                           const std::array<double, 3>& h, double s2, double& result, std::span<double> deriv);

// Form factor (ffr, ffi) of object atom g (species number sigma < 0, -sigma
// the row of pattern n's species table that holds its coefficients) of phase
// p at s2 and rotated indices hp, chosen by the atom's species symbol ("ANOM",
// "SPHS", "SPHE", the multipole keywords, "ELLI", "CYLI", "PARA"). The
// derivative arrays (64 items each, empty: not wanted) are cleared and
// filled for the refined items under the cycle's derivative conditions.
template <class T>
void Object_Form_Factor(int n, int p, int sigma, int g, T s2, const std::array<T, 3>& hp, T& ffr, T& ffi,
                        std::span<T> dffr, std::span<T> dffi);
// The per-cycle set-up of shape object g with the keyword: its slot, the
// listing heading and description lines, the shape table and orientation
// matrix. False when the object cannot have a slot (the job is stopped).
bool Object_Setup(int g, std::string_view keyword);

// Shape form factor of "ELLI", "CYLI" or "PARA" (ff left as it is for any
// other keyword). angles = (phi, theta, chi) of items 26, 27, 28; sizes =
// items 19..24; eps = item 22; rho = items 29..31; q the scattering vector
// in the object's frame. d (cleared) gets, when asked: 1-3 by phi, theta,
// chi; 4-9 by the sizes; 10-12 by the densities (the true partials).
template <class T>
void Shape_Form_Factor(std::string_view keyword, const std::array<T, 3>& angles, T Q, const std::array<T, 6>& sizes,
                       T eps, const std::array<T, 3>& rho, T theta_q, T phi_q, bool derivatives,
                       const std::array<T, 3>& q, T& ff, std::array<T, kShapeDerivatives>& d);
// Box of half-sides a, b, c: 8abc (sin Xa/Xa)(sin Xb/Xb)(sin Xc/Xc) with
// Xa = Q a sin(theta_q) cos(phi_q), Xb = Q b sin(theta_q) sin(phi_q), Xc = Q c
// cos(theta_q), continuous along the axes; a zero half-side gives 0.
template <class T>
void Box_Form_Factor(T& ff, T Q, T a, T b, T c, T theta_q, T phi_q, T& d_a, T& d_b, T& d_c, T& d_theta, T& d_phi,
                     bool derivatives);
// F(x) = 3 (sin x - x cos x)/x^3 of x = R Q sqrt(sin^2 theta + eps^2 cos^2
// theta), with its partials by R, eps and theta (series at small x).
template <class T>
void Spheroid_Term(T R, T eps, T Q, T theta, T& value, T& d_r, T& d_eps, T& d_theta);

// Form factor of a "SASH" object: sqrt(4 pi) N (f + i f'') sum_k i^l c_k
// y_k(u) j_l(Q R), the model record numbered by the atom's Spc item.
template <class T>
void Sash_Form_Factor(int n, int p, int sigma, int g, T s2, const std::array<T, 3>& hp, T& ffr, T& ffi,
                      std::span<T> dffr, std::span<T> dffi);

// The object tables: slots in order of first use, ready flags of the cycle.
struct Object_Tables_Type {
  int Remembered_Cycle = -1;
  int Object_Count = 0;
  std::array<int, job::kMaxAtoms> Slot_Of_Atom{};  // 1-based slot, 0 none
  std::array<bool, kMaxObjects> Ready{};
  std::array<std::array<std::array<double, 3>, 3>, kMaxObjects> Orientation{};
  std::array<std::array<float, 13>, kMaxObjects> Shape_Table{};
};
const Object_Tables_Type& Object_Tables() noexcept;

// The fit's work area back to zero, the object tables and the per-phase
// work storage cleared.
void Reset_Scattering_State() noexcept;

}  // namespace refine::scattering

#endif
