// Single-crystal diffractometer geometry of the numor module: the current
// instrument and orientation (UB) matrix with the instrument keyword file,
// the diffractometer frames, scattering vectors, UB matrices from
// reflections, area-detector pixel conversions, four-circle and normal-beam
// setting angles and azimuth (psi) rotations. Degrees, wavelengths in
// angstrom, scattering vectors without 2 pi (|q| = 1/d). Laboratory frame:
// x horizontal, y along the beam, z up; z4 = OMEGA CHI PHI z1. Reals are
// 32-bit at the interfaces, computed in double inside; Mat3 m[i][j] is row i,
// column j. Errors of the instrument, orientation and pixel routines go to
// Numor_Error / Numor_Error_Text; the angle routines answer with ierr.
#ifndef TAVELOX_RAWDATA_RAWDATA_GEOMETRY_H
#define TAVELOX_RAWDATA_RAWDATA_GEOMETRY_H

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "rawdata/rawdata.h"

namespace tavelox::rawdata {

inline constexpr int kMaxAngularMotors = 15;
inline constexpr int kMaxDisplacementMotors = 10;

// ---- Instrument and orientation

struct Instrm_Definition_Type {
  FixedText<80> Info;
  FixedText<12> Name;
  FixedText<15> Geom;
  FixedText<6> BL_Frame;
  FixedText<4> Dist_Units;
  FixedText<4> Angl_Units;
  FixedText<30> Det_Type;
  float Dist_SDetr = 0.0f;
  float Lambda_Min = 0.0f;
  float Lambda_Max = 0.0f;
  float Vert_Size = 0.0f;
  float Horiz_Size = 0.0f;
  float Anode_Gap = 0.0f;
  float Cathode_Gap = 0.0f;
  int Vert_Pxel = 0;
  int Horiz_Pxel = 0;
  int Geom_Code = 0;
  int Ipsd = 0;
  Vec3<float> E1{};
  Vec3<float> E2{};
  Vec3<float> E3{};
  int Number_Ang = 0;
  std::array<FixedText<12>, kMaxAngularMotors> Ang_Names{};
  std::array<std::array<float, 2>, kMaxAngularMotors> Ang_Limits{};  // [motor][0 min, 1 max]
  std::array<float, kMaxAngularMotors> Ang_Offsets{};
  int Number_Disp = 0;
  std::array<FixedText<12>, kMaxDisplacementMotors> Disp_Names{};
  std::array<std::array<float, 2>, kMaxDisplacementMotors> Disp_Limits{};
  std::array<float, kMaxDisplacementMotors> Disp_Offsets{};
  Vec3<float> Det_Offset{};
  Matrix<float> Det_Alphas;  // (horizontal, vertical); empty until a definition sets it
};

struct Orientation_Type {
  bool Orient_Set = false;
  float Wave = 0.0f;
  Mat3<float> UB{};
  Mat3<float> UB_Inv{};
  Mat3<float> Setting{};
};

const Instrm_Definition_Type& Current_Instrm() noexcept;
const Orientation_Type& Current_Orient() noexcept;
bool Current_Instrm_Set() noexcept;
// Instrument, orientation and detectors as at program start (Reset_Rawdata calls it).
void Reset_Rawdata_Geometry();

// Reads an instrument keyword file (lines of any length; the first 120
// characters count). A bad value names the file and the line.
void Read_Current_Instrm(std::string_view file_name);
// A matrix whose determinant is small against the product of its column
// lengths is refused ("Singular UB or Setting Matrix") and nothing changes.
void Set_Current_UB_Matrix(float wave, const Mat3<float>& ub, const std::optional<Mat3<float>>& setting = std::nullopt);
// laue true: the Laue camera (wave_limits used), false: the four-circle instrument.
void Set_Default_Instrm(bool laue = false, const std::optional<std::array<float, 2>>& wave_limits = std::nullopt);

// file_form true: the keyword form, which Read_Current_Instrm reads back to
// the same instrument and orientation; false: the information block.
void Write_Current_Instrm(int unit = 6, bool file_form = false);
// Puts wave and ub into the file's "WAVE" line and the three rows after
// "UBMAT", keeps the old file as <name>.bak and sets the orientation. The new
// text is written to <name>.new and renamed over the file; on any failure the
// file is untouched.
void Update_Current_Instrm_File(std::string_view file_name, const Mat3<float>& ub, float wave);

// ---- Frames and rotation matrices

float Angle_Within_180(float a) noexcept;
// The turn reduction: d - 360 trunc((d + 180 sign d) / 360).
float Turn_Reduction(float d) noexcept;
void Phi_Rotation_Matrix(float a, Mat3<float>& m) noexcept;
void Chi_Rotation_Matrix(float a, Mat3<float>& m) noexcept;
void Psi_Rotation_Matrix(float a, Mat3<float>& m) noexcept;
void Normalize_Vector(Vec3<float>& v, int& ierr) noexcept;
void Phi_Frame_To_Omega_Frame(const Vec3<float>& v, float chi, float phi, Vec3<float>& w) noexcept;
void Omega_Frame_To_Phi_Frame(const Vec3<float>& v, float chi, float phi, Vec3<float>& w) noexcept;
void Lab_To_Omega_Frame(const Vec3<float>& v, float omega, Vec3<float>& w) noexcept;
void Omega_Frame_To_Lab(const Vec3<float>& v, float omega, Vec3<float>& w) noexcept;
void Lab_To_Phi_Frame(const Vec3<float>& v, float omega, float chi, float phi, Vec3<float>& w) noexcept;
void Phi_Frame_To_Lab(const Vec3<float>& v, float omega, float chi, float phi, Vec3<float>& w) noexcept;
void Chi_Phi_Of_Vector(const Vec3<float>& v, float& chi, float& phi) noexcept;

// ---- Scattering vectors and Bragg relations (no module state)

void Scattering_Vector_Gamma_Nu(float lambda, float gamma, float nu, Vec3<float>& q) noexcept;
void Scattering_Vector_Gamma_Omega_Nu(float lambda, float gamma, float omega, float nu, Vec3<float>& z) noexcept;
void Scattering_Vector_Gamma_Omega_Chi_Phi(float lambda, float gamma, float omega, float chi, float phi,
                                           Vec3<float>& z) noexcept;
void Scattering_Vector_Gamma_Omega_Nu_Chi_Phi(float lambda, float chi, float phi, float gamma, float omega, float nu,
                                              Vec3<float>& z) noexcept;
void Scattering_Vector_Four_Circle(float lambda, float tth, float omega, float chi, float phi, Vec3<float>& z) noexcept;
// ierr: 0, 1 vector too short, 2 beyond the Bragg limit (-1 degenerate cell).
void D_Spacing_And_Theta(float lambda, const Vec3<float>& z, float& d, float& theta, int& ierr) noexcept;
void D_Spacing_And_Theta_Cell(float lambda, const Vec3<float>& hkl, const std::array<float, 6>& cell, float& d,
                              float& theta, int& ierr) noexcept;

// ---- UB matrices and cells

void Busing_Levy_B_Matrix(const cell::Cell_Type& cell, Mat3<float>& b) noexcept;
void Orthonormal_Triad(Vec3<float>& p, Vec3<float>& q, Mat3<float>& t, int& ierr) noexcept;
void UB_From_Two_Vectors(const Mat3<float>& b, const Vec3<float>& h1, const Vec3<float>& h2, const Vec3<float>& u1,
                         const Vec3<float>& u2, Mat3<float>& ub, int& ierr) noexcept;
void UB_From_Two_Reflections(float lambda, const cell::Cell_Type& cell, const Vec3<float>& h1, const Vec3<float>& h2,
                             float omega, Mat3<float>& ub, bool& ok, std::string& msg);
void UB_From_Reflection_And_Zone(float lambda, const cell::Cell_Type& cell, cell::Lattice_Plane_Type& zone,
                                 const Vec3<float>& h, float omega, Mat3<float>& ub, bool& ok, std::string& msg);
// Report on unit when given.
void Cell_From_UB(const Mat3<float>& ub, std::optional<int> unit = std::nullopt, std::array<float, 6>* direct = nullptr,
                  std::array<float, 6>* recip = nullptr);

// ---- Area detectors

struct Area_Detector_Type {
  float X_Offset = 0.0f;
  float Z_Offset = 0.0f;
  float Distance = 0.0f;
  float Y_Offset = 0.0f;
  float Horiz_Pitch = 0.0f;
  float Vert_Pitch = 0.0f;
  int Horiz_Pixels = 0;
  int Vert_Pixels = 0;
  int Kind = 0;  // 1 cylinder with horizontal axis, 2 flat, 3 cylinder with vertical axis
};

struct TOF_Detector_Type {
  float Primary_Path = 0.0f;
  float Distance = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  float X_Offset = 0.0f;
  float Y_Offset = 0.0f;
  float Z_Offset = 0.0f;
  float Time_Offset = 0.0f;
  float Time_To_Wave = 0.0f;
  int Horiz_Pixels = 0;
  int Vert_Pixels = 0;
};

const Area_Detector_Type& Area_Detector() noexcept;
const TOF_Detector_Type& TOF_Detector() noexcept;
void Set_TOF_Detector(const TOF_Detector_Type& detector) noexcept;

// All six given: those values with zero offsets; otherwise everything from
// the current instrument.
void Set_Detector_Geometry(std::optional<float> distance = std::nullopt,
                           std::optional<float> horiz_pitch = std::nullopt,
                           std::optional<float> vert_pitch = std::nullopt,
                           std::optional<int> horiz_pixels = std::nullopt,
                           std::optional<int> vert_pixels = std::nullopt, std::optional<int> kind = std::nullopt);
// The phi-axis-frame vector of pixel iv (vertical, 1 ... Vert_Pixels), ih
// (horizontal, 1 ... Horiz_Pixels) of a frame (the p-th count of a frame is
// p = (ih - 1) * Vert_Pixels + iv). Without an accepted orientation's
// wavelength, or for a detector kind other than 1-3, z is zero and
// Numor_Error is set.
void Scattering_Vector_From_Pixel(int iv, int ih, int frame, const SXTAL_Numor_Type& numor, Vec3<float>& z);
void Pixel_Detector_Angles(int mode, float gamma_det, float& gamma, float& nu, float& x, float& z, float& px, float& pz,
                           int& ierr) noexcept;
void Pixel_Detector_Angles_Curved(int mode, float& gamma, float& nu, float& px, float& pz, int& ierr) noexcept;
void TOF_Pixel_Conversion(int mode, float gamma_det, float& lambda, float& nu, float& gamma, float& x, float& z,
                          float& px, float& tch, float& pz, int& ierr) noexcept;

// The whole-frame form for image viewers: the phi-axis-frame vector of every
// pixel (row-major: out[(iv * Horiz_Pixels + ih)]) at the given angles, with
// the detector and wavelength given explicitly (no module state).
void Frame_Scattering_Vectors(const Area_Detector_Type& det, float lambda, float gamma_det, float omega, float chi,
                              float phi, std::vector<Vec3<float>>& out);

// ---- Four-circle setting angles

void Bisecting_Angles(float lambda, const Vec3<float>& z1, float& tth, float& omega, float& chi, float& phi,
                      int& ierr) noexcept;
// h = 0 (a null scattering vector) gives ierr 1.
void Setting_Angles_From_Hkl(const Vec3<float>& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                             std::optional<float> lambda = std::nullopt,
                             const std::optional<Mat3<float>>& ub = std::nullopt,
                             std::optional<int> geom = std::nullopt) noexcept;
void Omega_Chi_Phi_Gamma_Fixed_Nu(float lambda, const Vec3<float>& z1, float nu, float& chi, float& phi, float& gamma,
                                  float& omega, int& ierr) noexcept;

// ---- Normal beam and Laue

void Gamma_Omega_Nu_From_Vector(float lambda, const Vec3<float>& z, float& gamma, float& omega, float& nu,
                                int& ierr) noexcept;
void Gamma_Omega_Nu_From_Vector_Chi_Phi(float lambda, const Vec3<float>& z1, float chi, float phi, float& gamma,
                                        float& omega, float& nu, int& ierr) noexcept;
void Gamma_Omega_Nu_From_Hkl(float lambda, const Mat3<float>& ub, const Vec3<float>& h, int& sense,
                             std::array<float, 4>& angles, int& ierr,
                             const std::optional<Vec3<float>>& offsets = std::nullopt,
                             std::optional<float> nu_factor = std::nullopt) noexcept;
void Bisecting_To_Gamma_Omega_Nu(const std::array<float, 4>& a, std::array<float, 3>& g, int& ierr) noexcept;
// gamma = nu = 0 gives (0, 0, 0, omega).
void Gamma_Omega_Nu_To_Bisecting(const std::array<float, 3>& g, std::array<float, 4>& a) noexcept;
void Laue_Wavelength_And_Angles(const Vec3<float>& z, float& lambda, float& gamma, float& nu, int& ierr) noexcept;

// ---- Azimuth rotations

void Psi_Reference_Vector(const Vec3<float>& h, const Mat3<float>& ub, Vec3<float>& reference, Vec3<float>& vertical,
                          int& ierr) noexcept;
void Angles_At_Psi(const Vec3<float>& h, const Vec3<float>& u, float psi, const Mat3<float>& ub, float& omega,
                   float& chi, float& phi, int& ierr) noexcept;
void Psi_From_Angles(const Vec3<float>& h, const Vec3<float>& u, float omega, float chi, float phi,
                     const Mat3<float>& ub, float& psi, int& ierr) noexcept;
// limits[0 min / 1 max][omega, chi, phi]. The outputs get n elements; n = 1
// lists psi1 alone.
void Psi_Scan_Angles(const Vec3<float>& u, float a, float psi1, float psi2, int n,
                     const std::array<std::array<float, 3>, 2>& limits, std::vector<float>& psi,
                     std::vector<float>& omega, std::vector<float>& chi, std::vector<float>& phi, std::vector<bool>& ok,
                     Mat3<float>* m = nullptr);
void Angles_About_Crystal_Axis(float lambda, const Vec3<float>& z1, const Mat3<float>& ub, Vec3<float>& uvw, float& psi,
                               float& chi, float& phi, float& gamma, float& omega, float& nu, int& ierr) noexcept;

}  // namespace tavelox::rawdata

#endif
