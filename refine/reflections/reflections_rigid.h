// Rigid-body phases (Jbt 4): the group set-up (kinds 1 standard, 2 satellite,
// 3 three-point frame, 4 Z-matrix, 5 TLS), the structure factor of such a
// phase with exact derivatives taken through the set-up, its reduced twin for
// the global search, and the program's own Z-matrix molecule record. Angles
// are radians inside (degrees in Molecule_Rb_Type), lengths angstrom, betas
// raw (exp(-h'.beta.h')). A = Orth_Cr_cel (fractional from Cartesian): beta =
// 2 pi^2 A U A^T and the Cartesian reciprocal vector is k = A^T h. TLS:
// Schomaker & Trueblood, Acta Cryst. B24 (1968) 63, U = T + X L X^T + X S +
// S^T X^T. Set-up errors stop the run through the front end's stop box.
#ifndef REFINE_REFLECTIONS_REFLECTIONS_RIGID_H
#define REFINE_REFLECTIONS_REFLECTIONS_RIGID_H

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "refine/job/job_data.h"

namespace refine::scattering {
struct Crystal_Stored_Parts;
}

namespace refine::reflections {

using tavelox::Mat3;
using tavelox::Vec3;
using tavelox::textio::FixedText;

inline constexpr int kMaxRigidGroups = 90;
inline constexpr int kMaxRigidPhaseAtoms = 830;
// The TLS parameters of the n-th TLS group of a phase are the phase slots
// kTlsSlotBase + 21 (n-1) + 1 ... + 21, where the control-file reader keeps
// the further parameters (slot 97 + k for the k-th); the last must lie
// within the 1800 slots, so at most 81 TLS groups per phase.
inline constexpr int kTlsSlotBase = 97;
inline constexpr int kTlsLastCounter = 1779;
inline constexpr int kOrientationUnitBase = 139;

// One group of the job (groups numbered over all phases in order).
struct Rigid_Group_Record {
  int Kind = 0;  // signed; a negative kind asks for listings
  FixedText<2> Code;
  int Option = 0;
  int Phase = 0;
  int First_Atom = 0;  // global atom number of its first atom
  // Satellites: reference group and the global reference atoms a, bb.
  int Ref_Group = 0, Ref_Atom_A = 0, Ref_Atom_B = 0;
  Vec3<float> Ref_Position_A{}, Ref_Position_B{};
  float Theta = 0.0f, Phi = 0.0f, Chi = 0.0f;
  Vec3<float> Origin{};  // fractional
  Mat3<float> R{}, Rz{}, M{}, dM_dTheta{}, dM_dPhi{}, dM_dChi{};
  Mat3<float> Frame{};    // kind 3: the frame of the three points
  Vec3<float> Centre{};   // centre of mass, Cartesian offset from the origin
  float Mass = 0.0f;
  std::array<float, 6> T{};  // T11 T22 T33 T12 T13 T23
  std::array<float, 6> L{};  // L11 L22 L33 L12 L13 L23
  std::array<float, 9> S{};  // S11 S22 S33 S12 S13 S23 S21 S31 S32
  int TLS = 0;
  int TLS_Counter = 0;  // kTlsSlotBase + 21 (n-1) of a TLS group
};

// Per atom of the job.
struct Rigid_Atom_Record {
  FixedText<2> Code;
  int Number = 0;            // number in its group (0 free)
  int Group = 0;             // its group (0 free)
  Vec3<float> Spherical{};   // r, theta, phi of the group frame (radians)
  Vec3<float> Cartesian{};   // free: Cr_Orth_cel x; group atoms: rotated offset from the origin
};

struct Rigid_Group_Data_Type {
  std::array<Rigid_Group_Record, kMaxRigidGroups> Groups{};
  std::array<Rigid_Atom_Record, job::kMaxAtoms> Atoms{};
  // Z-matrix groups of the job: first atom and atom count; count per phase.
  int Zmatrix_Count = 0;
  std::array<int, kMaxRigidGroups> Zmatrix_First{}, Zmatrix_Atoms{};
  std::array<int, job::kMaxPhases> Phase_Zmatrix_Groups{};
  std::array<int, job::kMaxPhases> Phase_Groups_End{};  // cumulative group count
  std::array<int, job::kMaxPhases> Setup_Flag{};
  std::array<bool, job::kMaxPhases> Phase_Has_Listing{};
  int Cycle_Stamp = -2147483647;
  bool Orientation_Written = false;  // once per program execution
  bool Orientation_Open = false;
  int Orientation_Unit = 0;
  bool Banner_Written = false;
  bool Uij_Converted = false;  // a Uij conversion took place in this run
  // The position Jacobian of the last group atom whose kind gave one: an
  // atom of another kind takes it over.
  Mat3<float> Previous_Jacobian{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
};
Rigid_Group_Data_Type& Rigid_Group_Data() noexcept;

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

// Code = the characters before the first digit (cut or padded to 2), number
// = the integer from that digit to the end; no digit: code = the first two
// characters, number 0. False for a label whose part from the first digit
// is not an integer ("C1A"); code and number are then as far as read.
bool Split_Group_Label(std::string_view label, FixedText<2>& code, int& number) noexcept;

// The groups of phase `phase` (atoms first+1 .. first+nat) from the atom
// table and the TLS slots of pattern `pattern`: group table, positions of
// the group atoms written back, Uij -> beta of free atoms, listings on the
// screen, unit 7 and (last cycle) unit 8, the .ort file opened. False when
// the run was stopped.
bool Set_Rigid_Body_Groups(int pattern, int phase, int nat, int first);
// The reduced set-up of the global search: positions of kinds 1 and 2 only,
// no listings, no TLS, no orientation file.
bool Set_Rigid_Body_Groups_SA(int phase, int nat, int first);

// The 98 two-letter masses; symbol raised to upper case in place; missing 1
// when not found (mass unchanged).
void Atomic_Mass_Lookup(FixedText<2>& symbol, float& mass, int& missing) noexcept;

// The T and L diagonalisation block of a TLS group on unit1 and, when cycle
// equals last_cycle, on unit2 followed by a blank line.
void Write_TL_Diagonalisation(std::string_view code, const std::array<float, 6>& T, const std::array<float, 6>& L,
                              int group, int unit1, int unit2, int cycle, int last_cycle);

// D[j*6 + c], j the Cartesian component: c = 0..2 dM/d(theta, phi, chi) v,
// c = 3..5 M J_j with J the derivative of the local vector by the atom's
// internal coordinates as its KIND gives them. Returns the atom's KIND.
int Group_Atom_Position_Derivatives(int group, int atom, std::array<float, 18>& D) noexcept;

// D[j*6 + c]: derivatives of component j of R(thg, phg) u, u = (r sin thi
// cos(phi+chi), r sin thi sin(phi+chi), r cos thi), by thg, phg, chi, r, thi, phi.
template <class T>
void Spherical_Offset_Derivatives(T thg, T phg, T chi, T r, T thi, T phi, std::array<T, 18>& D) noexcept;

// D: derivatives of -2 pi^2 k^T U k (k = Bm hc, the whole matrix Bm) by
// T11 T22 T33 T12 T13 T23, L11 .. L23, S11 S22 S33 S12 S13 S23 S21 S31 S32,
// at the position (x, y, z) relative to the TLS origin.
template <class T>
void TLS_Exponent_Derivatives(const Vec3<T>& hc, const Mat3<T>& Bm, T x, T y, T z, std::array<T, 21>& D) noexcept;

// U (U11 U22 U33 U12 U13 U23, Cartesian) of a point at r from the TLS origin.
template <class T>
std::array<T, 6> TLS_U_Cartesian(const std::array<T, 6>& t, const std::array<T, 6>& l, const std::array<T, 9>& s,
                                 const Vec3<T>& r) noexcept;

// ---------------------------------------------------------------------------
// Structure factors
// ---------------------------------------------------------------------------

// Intensity term I2 of reflection i of phase p (Jbt 4) in pattern n: ns
// operators, na atoms after atom a0, centro 1 acentric, h the indices, s2 =
// (sin theta/lambda)^2. Sets the phase up once per value of the cycle
// counter, writes ASFA/BSFA (FHASEN when asked) and adds to DERIV the exact
// derivatives of I2 through the set-up, times each item's multiplier.
void Nuclear_SF_Rigid_Body(int n, int i, int p, int ns, int na, int a0, int centro, const std::array<float, 3>& h,
                           float s2, float& I2);
// The rigid-body sum computed ahead on other threads. Ready: on the job's
// thread before the reflections go out, phase p of pattern n set up for the
// cycle as Nuclear_SF_Rigid_Body would (group set-up, listings, the
// orientation file, the work the sums read, the set-up of its objects);
// false when its reflections must stay on the job's thread (a stop, a sash
// whose model is unknown). Fixed contributions (Irf 3, -4) go as well: the
// sum reads the stored parts of its own reflection, which nothing writes
// while the reflections are staged.
bool Nuclear_SF_Rigid_Body_Ahead_Ready(int n, int p, int ns, int na, int a0);
// Then, on any thread, with the same arguments: I2, the derivatives added
// into deriv (as many entries as DERIV, zeroed by the caller) and ASFA, BSFA
// (FHASEN when asked) into parts, the bits Nuclear_SF_Rigid_Body leaves.
// False (nothing computed) when the phase was not made ready in this cycle.
bool Nuclear_SF_Rigid_Body_Ahead(int n, int i, int p, int ns, int na, int a0, int centro, const std::array<float, 3>& h,
                                 float s2, float& I2, std::span<float> deriv, scattering::Crystal_Stored_Parts& parts);
// The same in double precision (positions rebuilt in double); derivatives
// into deriv (index = parameter number - 1) instead of DERIV.
void Nuclear_SF_Rigid_Body_dp(int n, int i, int p, int ns, int na, int a0, int centro,
                              const std::array<double, 3>& h, double s2, double& I2, std::span<double> deriv);
// The global-search form: point atoms, no TLS, no derivatives, no phase angle.
void Nuclear_SF_Rigid_Body_SA(int n, int i, int p, int ns, int na, int a0, int centro, const std::array<float, 3>& h,
                              float s2, float& I2);

// ---------------------------------------------------------------------------
// Z-matrix molecules of the rigid groups
// ---------------------------------------------------------------------------

struct Molecule_Rb_Type {
  FixedText<80> Name;
  int N_Atoms = 0;
  bool Euler_Set = false;
  bool Connect_Set = false;
  FixedText<1> Coor_Type;
  FixedText<3> Therm_Type;
  Vec3<float> XCentre{};
  Vec3<float> Orient{};  // phi, theta, chi in degrees
  std::array<float, 6> T_TLS{}, L_TLS{};
  Mat3<float> S_TLS{};
  Mat3<float> Euler_Mat{};
  std::vector<FixedText<6>> Atom_Label;
  std::vector<FixedText<4>> Atom_Type;
  std::vector<Vec3<float>> Coor;
  std::vector<float> Biso, Occ;
  std::vector<std::array<int, 3>> Conn;
  bool allocated() const noexcept { return !Coor.empty() || !Atom_Label.empty(); }
};

inline thread_local bool Molecule_Rb_Error = false;
inline thread_local FixedText<132> Molecule_Rb_Error_Text;

void Allocate_Molecule_Rb(Molecule_Rb_Type& mol, int n);
void Reset_Molecule_Rb(Molecule_Rb_Type& mol, int n);
void Zmatrix_to_Cartesian_Rb(Molecule_Rb_Type& mol);
void Cartesian_to_Fractional_Rb(Molecule_Rb_Type& mol, const tavelox::cell::Cell_Type& cell);
void Connectivity_Rb(Molecule_Rb_Type& mol, float dmin = 0.6f, float dmax = 3.0f);
void Cartesian_to_Zmatrix_Rb(Molecule_Rb_Type& mol, const tavelox::cell::Cell_Type& cell, float dmin = 0.6f,
                             float dmax = 3.0f);
void Zmatrix_Coordinates_Rb(Vec3<float>& out, const Vec3<float>& p, const Vec3<float>& a, const Vec3<float>& b,
                            const Vec3<float>& c) noexcept;
// The molecule listing on a unit (6 when absent).
void Write_Molecule_Rb(const Molecule_Rb_Type& mol, int unit = 6);

// The molecules of the job's Z-matrix groups.
std::array<Molecule_Rb_Type, kMaxRigidGroups>& Rigid_Group_Molecules() noexcept;

// Rebuilds the Z-matrix groups of phase `phase`: fractional positions of
// their atoms written back, Cartesian offsets and spherical coordinates in
// Rigid_Group_Data; listed on unit 7 while the cycle counter is 1. False (run
// stopped) for a group that cannot be placed.
bool Build_Rigid_Group_Coordinates(int phase);

// Module state back to program start (groups, molecules, stamps, flags, the
// orientation file closed, the work areas released).
void Reset_Rigid_Body_State() noexcept;

}  // namespace refine::reflections

#endif
