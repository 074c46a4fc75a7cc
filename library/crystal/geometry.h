// Geometry module of the crystal layer: distances, angles and torsions, rotations
// and Euler angles, the coordination table and the neighbour searches, the
// distance-angle listings (with standard deviations, restraints file and CIF
// block), point lists and atoms in a new setting. Lengths in angstrom, angles in
// degrees unless a mode text says radians; fractional points; Mat3 m[i][j] = row i,
// column j. Errors go to Geometry_Error / Geometry_Error_Text.
#ifndef TAVELOX_CRYSTAL_GEOMETRY_H
#define TAVELOX_CRYSTAL_GEOMETRY_H

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::geometry {

// ---------------------------------------------------------------------------
// Error state. Only the listings (List_Distances_Angles, _Sigma, P1_dist)
// clear it on entry; call Clear_Error_Geometry before any other routine whose
// failure you want to test.
// ---------------------------------------------------------------------------

inline thread_local bool Geometry_Error = false;
inline thread_local ErrorText Geometry_Error_Text;

inline void Clear_Error_Geometry() noexcept { clear_error(Geometry_Error, Geometry_Error_Text); }

// ---------------------------------------------------------------------------
// Distances, angles and torsions (never touch the error state)
// ---------------------------------------------------------------------------

// Torsion of p1-p2-p3-p4 in degrees; the sign is the library's own: the
// anticlockwise example (1,0,0),(0,0,0),(0,0,1),(cos60,sin60,1) gives -60.
// A degenerate arrangement (coincident or collinear points) gives 0.
float Torsion_Angle_4Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3,
                            const Vec3<float>& p4) noexcept;
float Torsion_Angle_3Vectors(const Vec3<float>& b1, const Vec3<float>& b2, const Vec3<float>& b3) noexcept;

// Angle between u and v in degrees, under the metric g when given (n x n for
// vectors of length n). A vector shorter than 1e-5, vectors of unequal
// length or a metric of the wrong shape give 0.
float Angle_Vectors_Metric_R(std::span<const float> u, std::span<const float> v) noexcept;
float Angle_Vectors_Metric_R(std::span<const float> u, std::span<const float> v, const Matrix<float>& g) noexcept;
float Angle_Vectors_Metric_R(const Vec3<float>& u, const Vec3<float>& v, const Mat3<float>& g) noexcept;
float Angle_Vectors_Metric_I(std::span<const int> u, std::span<const int> v) noexcept;
float Angle_Vectors_Metric_I(std::span<const int> u, std::span<const int> v, const Matrix<float>& g) noexcept;
float Angle_Vectors_Metric_I(const Vec3<int>& u, const Vec3<int>& v, const Mat3<float>& g) noexcept;

// Into (-pi, pi] for x > -6 pi.
float Wrap_Angle_Rad(float x) noexcept;
std::vector<float> Wrap_Angles_Rad(std::span<const float> x);

// (x + 10) - floor(x + 10): into [0, 1) for x >= -10.
float Reduce_To_Unit_Interval(float x) noexcept;
std::vector<float> Reduce_To_Unit_Interval_Array(std::span<const float> x);

// |Cr_Orth_cel (x1 - x0)|.
float Distance_Fractional(const Vec3<float>& x0, const Vec3<float>& x1, const cell::Cell_Type& cell) noexcept;
double Distance_Fractional_dp(const Vec3<double>& x0, const Vec3<double>& x1, const cell::Cell_Type& cell) noexcept;

// Mode empty or "C..": Cartesian points; "S..": (r, theta, phi) in degrees;
// any other first character gives 0.
float Distance_Cart_Or_Spherical(const Vec3<float>& p1, const Vec3<float>& p2, std::string_view mode = {}) noexcept;

// ---------------------------------------------------------------------------
// Rotations and Euler angles. Active, right-handed rotations of column
// vectors; angles in radians unless mode starts with "D" or "d".
// ---------------------------------------------------------------------------

Mat3<float> Rotation_Matrix_X(float angle, std::string_view mode = {}) noexcept;
Mat3<float> Rotation_Matrix_Y(float angle, std::string_view mode = {}) noexcept;
Mat3<float> Rotation_Matrix_Z(float angle, std::string_view mode = {}) noexcept;
// Rz(a) Ry(b) Rz(c).
Mat3<float> Euler_Rotation_Matrix(float a, float b, float c, std::string_view mode = {}) noexcept;

// Inverse of Euler_Rotation_Matrix. A matrix that is not orthogonal (sum of
// |M^T M - I| above 5e-5) sets the error state and leaves the outputs as they were.
void Get_PhiTheChi(const Mat3<float>& m, float& phi, float& theta, float& chi, std::string_view mode = {}) noexcept;
// M = Rz(-omega) Ry(chi) Rz(-phi), chi in [0, pi].
void Get_OmegaChiPhi(const Mat3<float>& m, float& omega, float& chi, float& phi, std::string_view mode = {}) noexcept;

// Axis (not normalised: length 2 sin(angle), or sqrt 2 for a half turn) and
// angle in degrees; the axis is that about which M^T is the positive rotation.
void Rotation_Axis_And_Angle(const Mat3<float>& m, Vec3<float>& axis, float& angle) noexcept;

// The proper rotation R with R u along v: for parallel vectors I, for
// antiparallel ones the half turn about an axis normal to u; axis (u x v, or
// that normal) and angle in degrees when asked for.
void Rotation_Between_Vectors(const Vec3<float>& u, const Vec3<float>& v, Mat3<float>& r, Vec3<float>* axis = nullptr,
                              float* angle = nullptr) noexcept;

// Frame with z from xc to xa, y normal to the plane of the three points, as the
// columns of F; its Euler angles by Get_PhiTheChi. Coincident or collinear
// points set the error state and leave the outputs as they were.
void Frame_Angles_From_3Points(const Vec3<float>& xa, const Vec3<float>& xb, const Vec3<float>& xc,
                               const Mat3<float>& c, float& phi, float& theta, float& chi, std::string_view mode = {},
                               Mat3<float>* frame = nullptr) noexcept;

// Rx(alpha) Ry(beta) Rz(gamma), angles in degrees.
void Rotation_Matrix_XYZ(const Vec3<float>& angles, Mat3<float>& rot) noexcept;

// ---------------------------------------------------------------------------
// Coordination table: one per thread, filled by List_Distances_Angles,
// List_Distances_Angles_Sigma and the cut-off searches. Arrays are indexed
// (atom, neighbour) from 0; entry n of atom i is meaningful for
// n < Neighbour_Count[i]. Neighbour_Atom is the 0-based position in the atom
// list, Neighbour_Operator the 0-based position in the group's Ops (the
// listings print both 1-based).
// ---------------------------------------------------------------------------

struct Coordination_Info_Type {
  int Atom_Count = 0;
  int Max_Neighbours = 0;
  std::vector<int> Neighbour_Count;
  Matrix<int> Neighbour_Atom;
  Matrix<int> Neighbour_Operator;
  Matrix<float> Neighbour_Distance;
  Matrix<float> Neighbour_Distance_Std;
  Matrix<Vec3<float>> Neighbour_Translation;
};

inline thread_local Coordination_Info_Type Coordination_Info;

// Largest table (atoms x capacity) that the allocation accepts.
inline constexpr long long kMax_Coordination_Entries = 64'000'000;

// Capacity = max(n m, trunc((dmax/0.4)^3)); the table is emptied and zeroed.
// A table beyond kMax_Coordination_Entries (or storage that cannot be had)
// leaves it empty with capacity 0 and sets the error state.
void Allocate_Coordination_Info(int n, int m, float dmax, int& capacity);
void Free_Coordination_Info() noexcept;

// Fills the table for every atom (operators of the reduced set, with the
// inversion when it sits at the origin, and the centring vectors apart) and
// lists distances and, for dangl > 0.001, the angles, when unit >= 1.
void List_Distances_Angles(float dmax, float dangl, const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
                           const atoms::Atom_List_Type& atoms, std::optional<int> unit = std::nullopt);

// Distance between two fractional points and its standard deviation from the
// coordinates' (s0, s1) and the cell's standard deviations.
void Distance_With_Std(const cell::Cell_Type& cell, const cell::Cell_Derivatives_Type& derivs, const Vec3<float>& x0,
                       const Vec3<float>& x1, const Vec3<float>& s0, const Vec3<float>& s1, float& d,
                       float& sd) noexcept;

// ---------------------------------------------------------------------------
// Point lists
// ---------------------------------------------------------------------------

struct Point_List_Type {
  int Np = 0;
  std::vector<textio::FixedText<12>> Nam;
  std::vector<int> P;
  std::vector<Vec3<float>> X;
};

// Capacity of a list: the smallest of its three arrays.
int Point_List_Capacity(const Point_List_Type& list) noexcept;

// n <= 0: status 1, nothing changed. Otherwise missing arrays get n entries
// (existing ones keep their size) and everything is cleared; status 0, or -1
// when storage cannot be had.
void Allocate_Point_List(int n, Point_List_Type& list, int& status);
void Free_Point_List(Point_List_Type& list) noexcept;

// New coordinates x' = (T^T)^-1 (x - origin) of every lattice-distinct point of
// the new cell (rows of t: new basis vectors), labelled "name_n". ifail 0; 1
// for a singular t (npl untouched); 2 when npl cannot hold every point (it
// holds the first ones and the error state says so).
void Transform_Point_List(const Mat3<float>& t, const Vec3<float>& origin, const Point_List_Type& pl,
                          Point_List_Type& npl, int& ifail);

// P = orbit number (1, 2, ... in order of first appearance) under spg.
void Set_Point_Orbits(const symmetry::SpaceGroup_Type& spg, Point_List_Type& pl);

// ---------------------------------------------------------------------------
// Listings with standard deviations, restraints file and CIF block
// ---------------------------------------------------------------------------

// The 6-character name of an atom in the listings: "  O   ", " Fe1  ", "Carbon".
textio::FixedText<6> Display_Name(std::string_view label) noexcept;

// Full search over spg.Ops with standard deviations; refills the table. The
// listing is written on unit (>= 1), the restraints file (default name
// "TVLX_Restraints.tvmf") through restraints_unit, the CIF block on the open
// cif_unit. The restraints file replaces an old one only when complete.
void List_Distances_Angles_Sigma(float dmax, float dangl, const cell::Cell_Type& cell,
                                 const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms,
                                 std::optional<int> unit = std::nullopt,
                                 std::optional<int> restraints_unit = std::nullopt,
                                 std::optional<int> cif_unit = std::nullopt,
                                 std::optional<std::string_view> restraints_file = std::nullopt,
                                 std::optional<float> restraint_dmax = std::nullopt,
                                 std::optional<float> restraint_amin = std::nullopt);

// Rotation-table index of each operator of the last call with a restraints unit.
inline thread_local std::array<int, 192> Rotation_Index_Table{};

// The module's state between calls: the error state, the coordination table
// and the rotation index table.
inline void Reset_Geometry() noexcept {
  Clear_Error_Geometry();
  Coordination_Info = {};
  Rotation_Index_Table = {};
}

// ---------------------------------------------------------------------------
// Neighbour searches within a cut-off (for the optimiser's cost function)
// ---------------------------------------------------------------------------

// Rebuild every atom's list (or only what a move of atom i0, 0-based, changes)
// in Coordination_Info, which Allocate_Coordination_Info has sized for this atom
// list. An atom with more than max_coor neighbours keeps its first max_coor and
// sets the error state; a table too small for the list, or i0 outside it, sets
// the error state and changes nothing.
void Coordination_Within_Cutoff(int max_coor, float d_max, const cell::Cell_Type& cell,
                                const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms);
void Coordination_Of_Atom_Cutoff(int i0, int max_coor, float d_max, const cell::Cell_Type& cell,
                                 const symmetry::SpaceGroup_Type& spg, const atoms::Atom_List_Type& atoms);

// ---------------------------------------------------------------------------
// Distance listings in P1 and with symmetry
// ---------------------------------------------------------------------------

// Neighbours of every atom of the cell with lattice and centring translations,
// stored in ac (up to its neighbour capacity), distinct distances and the
// neighbour-count matrix; listed when unit >= 1.
void P1_dist(float dmax, const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
             atoms::Atoms_In_Cell_Type& ac, std::optional<int> unit = std::nullopt);

// Lists every neighbour of every atom under the reduced operators (with the
// inversion when at the origin), centring vectors and lattice translations.
void List_Distances(int unit, float dmax, const cell::Cell_Type& cell, const symmetry::SpaceGroup_Type& spg,
                    const atoms::Atom_List_Type& atoms);

// ---------------------------------------------------------------------------
// Atoms of an asymmetric unit in a new setting
// ---------------------------------------------------------------------------

// mat: rows are the new basis vectors (columns for kind "it"/"IT"); orig the
// new origin in old fractions; spgn the group in the new setting. With debug
// the trace "similar_debug.lis" is written in the working directory.
void Change_Setting_SG(const symmetry::SpaceGroup_Type& spgn, const atoms::Atom_Orbit_List_Type& ate,
                       const Mat3<float>& mat, const Vec3<float>& orig, atoms::Atom_List_Type& an_list,
                       std::optional<std::string_view> kind = std::nullopt, bool debug = false);

}  // namespace tavelox::geometry

#endif
