// Powder reflections of the refinement program: the reflection table over
// the job's dynamic arrays (rows 1..MaxREFLX, one column per pattern) with
// its packed reflection code, the generation of a phase's reflections from
// its symmetry, the phase reflection files (.hkl), the set-up of a row, the
// ordering of a block, the Lorentz-polarisation-absorption factor and the
// preferred-orientation corrections with their derivatives. Pattern, phase
// and row numbers are 1-based. Fatal conditions stop the run through the
// front end's stop box (Stop_Warning_Message); listing lines go to unit 7.
// Cylinder absorption: A. W. Hewat, Acta Cryst. A35 (1979) 248 (two-term
// form); preferred orientation: W. A. Dollase, J. Appl. Cryst. 19 (1986) 267.
#ifndef REFINE_REFLECTIONS_REFLECTIONS_H
#define REFINE_REFLECTIONS_REFLECTIONS_H

#include <array>
#include <cstddef>
#include <span>

#include "crystal/reflections.h"
#include "refine/job/job_data.h"

namespace refine::reflections {

inline constexpr int kListingUnit = 7;
inline constexpr int kHklUnit = 15;

// ---------------------------------------------------------------------------
// The reflection table
// ---------------------------------------------------------------------------

// Element (row, pattern) of a per-reflection array; REFS item 1..6.
inline std::size_t Row_Index(int row, int n) noexcept {
  return static_cast<std::size_t>(row - 1) +
         static_cast<std::size_t>(job::Job().Sizes.MaxREFLX) * static_cast<std::size_t>(n - 1);
}
inline float& REFS(int row, int item, int n) noexcept {
  return job::Job().Arrays.REFS(static_cast<std::size_t>(row - 1), static_cast<std::size_t>(item - 1),
                                static_cast<std::size_t>(n - 1));
}

// The packed reflection code lives in the library (crystal/reflections.h).
using tavelox::reflections::Decode_Reflection_Code;
using tavelox::reflections::Decoded_Reflection;
using tavelox::reflections::Reflection_Code;

// Nrefl(p, n) and the first row - 1 of phase p's powder block in pattern n
// (the rows of phases 1..p-1).
int& Nrefl(int p, int n) noexcept;
int& Nrefl_Int(int p, int n) noexcept;
int Phase_Block_Offset(int p, int n) noexcept;
// The first row - 1 of phase p's integrated-intensity block:
// max(0, MaxREFLX - (Nrefl_Int(1, n) + ... + Nrefl_Int(p, n))).
int Integrated_Block_Offset(int p, int n) noexcept;

// The reflection being stored, for the structure-factor and correction
// routines the set-up calls: the real scattering vector, the integer indices
// and the k-vector number.
struct Current_Reflection_Type {
  std::array<float, 3> S{};
  std::array<int, 3> H{};
  int Kv = 0;
};
Current_Reflection_Type& Current_Reflection() noexcept;

// ---------------------------------------------------------------------------
// Ordering
// ---------------------------------------------------------------------------

// Stable ascending order of REFS item 2 over the block of phase `code`
// (1..16) or of all phases (1000) of pattern n; every per-reflection array of
// the block moves along (HALFL, HALFG, SPEC_REF and the instrumental terms as
// well, whatever the profile function). capacity <= 0 leaves the table as it is.
void Sort_Pattern_Reflections(int n, int capacity, int code);

// ---------------------------------------------------------------------------
// Intensity factor
// ---------------------------------------------------------------------------

// Lorentz, polarisation, absorption and user-correction factor of one
// reflection of phase `phase` in pattern n for wavelength component w.
// Cylinder absorption (Ilo 0, 3, -2): Iabscor 2 takes the two-term form up to
// mu R = kTwoTermLimit and the wide-range fit beyond it (said once per
// pattern in the listing); Iabscor 4 the wide-range fit, whose variable is
// sin^2(theta).
inline constexpr float kTwoTermLimit = 0.95f;
void Lorentz_Absorption_Factor(int phase, int n, float d, float sinth, float costh, float position, float& factor,
                               int w);
// The angle factor (Lorentz_Absorption_Factor) that REFS item 3 of row k of
// pattern n holds, as kept beside the table: set when the row is made,
// carried by the sorts, 0 for a row that has none. Re_Angle_Factor works it
// out again at the reflection's current angle (the cell moved) and rescales
// REFS item 3 by new/old; a row without a kept factor, or a factor that is
// not a positive number, is left alone.
void Keep_Angle_Factor(int k, int n, float factor) noexcept;
float Kept_Angle_Factor(int k, int n) noexcept;
void Re_Angle_Factor(int k, int n, int phase, float d, float sinth, float costh, float position, int w);
// The kept factors of rows o+1 .. o+count of pattern n put in the order
// perm gives (row o+1+i gets what row o+1+perm[i] had).
void Permute_Angle_Factors(int n, int o, std::span<const int> perm);
// The two cylinder forms alone (mu = mu R, s = sin theta).
float Cylinder_Absorption_Two_Term(float mu, float s) noexcept;
float Cylinder_Absorption_Wide_Range(float mu, float s) noexcept;

// ---------------------------------------------------------------------------
// Preferred orientation and intensity corrections
// ---------------------------------------------------------------------------

// M: upper triangle of the quadratic form 1/d^2 = sum_{i<=j} M_ij h_i h_j.
template <class T>
using Form_Matrix = std::array<std::array<T, 3>, 3>;

// g = sin^2(theta) of the reflection for every caller (profile routines and
// set-up alike), so that CORR at set-up equals that of the first cycle.
// q = 1/d^2, s2 = (sin theta/lambda)^2, h the scattering vector. Sets
// CORR(i, n), multiplies the intensity by it and, when want and NPAR > 0,
// turns `deriv` (entries 1..NPAR at index number - 1) into derivatives of the
// corrected intensity and adds those of the correction parameters. The float
// forms work on the job's DERIV; the double forms (checks by finite
// differences) on the span given.
void Pref_Orientation_CW(int n, int k, int i, int p, float q, float s2, const std::array<float, 3>& h,
                         const Form_Matrix<float>& M, float g, float& intensity, bool want);
void Pref_Orientation_TOF(int n, int i, int p, float q, float s2, const std::array<float, 3>& h,
                          const Form_Matrix<float>& M, float& intensity, bool want);
void Pref_Orientation_Energy(int n, int i, int p, float q, float s2, const std::array<float, 3>& h,
                             const Form_Matrix<float>& M, float& intensity, bool want);
void Pref_Orientation_CW_dp(int n, int k, int i, int p, double q, double s2, const std::array<double, 3>& h,
                            const Form_Matrix<double>& M, double g, double& intensity, bool want,
                            std::span<double> deriv);
void Pref_Orientation_TOF_dp(int n, int i, int p, double q, double s2, const std::array<double, 3>& h,
                             const Form_Matrix<double>& M, double& intensity, bool want, std::span<double> deriv);
void Pref_Orientation_Energy_dp(int n, int i, int p, double q, double s2, const std::array<double, 3>& h,
                                const Form_Matrix<double>& M, double& intensity, bool want,
                                std::span<double> deriv);

// The quadratic form of phase p's reciprocal metric (M_ii = G*_ii, M_ij = 2 G*_ij).
Form_Matrix<float> Phase_Form_Matrix(int p) noexcept;

// ---------------------------------------------------------------------------
// Generation, reflection files and the row set-up
// ---------------------------------------------------------------------------

// Builds the reflections of phase p for powder pattern n from its symmetry
// and appends them to the pattern's column (after the rows of phases 1..p-1),
// then orders the block.
void Generate_Phase_Reflections(int n, int capacity, int p);

// The starting intensities FF of a profile-matching phase given atoms
// (|Jbt| = 2, Nat > 0, reflections generated): the squared structure factors
// of its atoms, formed again once the set-up has given the atoms their
// scattering species (the generator runs before the tables exist, when every
// atom would scatter with 1).
void Start_Matching_Intensities(int p, int n);

// Reads the phase reflection file of phase p in pattern n (FILE_HKL, or the
// run-file opener's option 6). A record that cannot be read stops the run
// with the file name and line number.
void Read_Phase_Reflections(int n, int capacity, int p);

// Module state (the once-per-pattern listing notes, the work buffers) back
// to its start.
void Reset_Reflections() noexcept;

}  // namespace refine::reflections

#include "refine/reflections/reflections_integrated.h"
#include "refine/reflections/reflections_laue.h"
#include "refine/reflections/reflections_rigid.h"

#endif
