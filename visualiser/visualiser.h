// The reciprocal-space visualiser's core without any window: the job read
// from its input file (a tvl structure file with the visualiser's keywords),
// the electron-diffraction planes file, the points of the view (spots and
// lattice nodes), the view geometry and the determination of a unit cell from
// the spots. Reciprocal lengths in 1/angstrom, angles in degrees. Failures go
// to the message sink (Visualiser_Messages) and set Read_Error of the job;
// progress and listing lines go to the listing text of the same sink.
#ifndef TAVELOX_VISUALISER_VISUALISER_H
#define TAVELOX_VISUALISER_VISUALISER_H

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "foundations/core_matrix.h"
#include "rawdata/rawdata_geometry.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::visualiser {

inline constexpr int kMaxPlanes = 40;
inline constexpr int kMaxCells = 3;
// Bound of the cell determination: the most spot and inter-spot vectors it
// holds at once. Longer lists are grouped into directions in shells of
// length, one pass over the spot pairs each, so that its memory stays
// bounded for large spot lists while every vector counts.
inline constexpr int kMaxCellVectors = 1 << 18;
inline constexpr int kMaxBasisCandidates = 50;
// Largest number of points (spots or nodes) one view build allocates.
inline constexpr long long kMaxViewPoints = 4000000;

// ---------------------------------------------------------------------------
// Messages: error texts (the windowed program's error box) and the listing
// ---------------------------------------------------------------------------

struct Visualiser_Messages_Type {
  std::vector<std::string> Errors;  // every error message, in order
  std::string Listing;              // every listing line, each ending in '\n'
  bool Echo_Listing = false;        // also write the listing lines to standard output
  std::function<void(std::string_view)> Error_Sink;  // called with each error when set
};
Visualiser_Messages_Type& Visualiser_Messages() noexcept;

// ---------------------------------------------------------------------------
// Job data
// ---------------------------------------------------------------------------

struct Obs_Reflection_Type {
  Vec3<float> Hkl{};
  std::array<float, 3> Extra{};
  float Intensity = 0.0f;
  friend bool operator==(const Obs_Reflection_Type&, const Obs_Reflection_Type&) = default;
};

struct Angle_Record_Type {
  float Gamma = 0.0f;
  float Nu = 0.0f;
  float Omega = 0.0f;
  float Chi = 0.0f;
  float Phi = 0.0f;
  float Pixel_X = 0.0f;
  float Pixel_Z = 0.0f;
  Vec3<float> Scattering_Vector{};
  friend bool operator==(const Angle_Record_Type&, const Angle_Record_Type&) = default;
};

// The area-detector block of the input (psd_data): the instrument name and
// the detector's geometry, installed in the raw-data module after a load.
struct Visualiser_Detector_Type {
  bool Given = false;
  std::string Name;  // up to 12 characters
  rawdata::Area_Detector_Type Geometry{};
  friend bool operator==(const Visualiser_Detector_Type& a, const Visualiser_Detector_Type& b) {
    const auto& g = a.Geometry;
    const auto& h = b.Geometry;
    return a.Given == b.Given && a.Name == b.Name && g.Distance == h.Distance && g.Horiz_Pitch == h.Horiz_Pitch &&
           g.Vert_Pitch == h.Vert_Pitch && g.Horiz_Pixels == h.Horiz_Pixels && g.Vert_Pixels == h.Vert_Pixels &&
           g.Kind == h.Kind;
  }
};

struct Visualiser_Job_Data {
  std::string Input_File;
  bool Read_Error = false;
  std::string Title;
  std::array<cell::Cell_Type, kMaxCells> Cell{};
  int Num_Cells = 0;
  symmetry::SpaceGroup_Type SpG{};
  atoms::Atom_List_Type Atoms{};
  // Fc of each record holds the squared modulus |F|^2 when it was computed
  // by the single-reflection route (a five-column reflection file), which the
  // view's intensity classes read; the list route leaves its own |F| there.
  reflections::Reflection_List_Type Reflections{};
  std::string Laue_Symbol;
  std::string Radiation;
  float D_Min = 1.0f;
  float D_Max = 50.0f;
  Vec3<float> Box_Min{-1.0f, -1.0f, -1.0f};
  Vec3<float> Box_Max{1.0f, 1.0f, 1.0f};
  float Wavelength = 1.54056f;
  int Diffractometer_Geometry = -1;
  float Detector_Distance = 0.0f;
  std::string Hkl_File;
  std::string Obs_File;
  std::string ED_File;
  std::vector<Obs_Reflection_Type> Obs_Reflections;
  std::vector<Angle_Record_Type> Angle_Records;
  int Num_Observations = 0;   // records of Obs_Reflections
  int Num_Angle_Records = 0;  // records of Angle_Records
  bool Angles_Loaded = false;
  bool ED_Planes_Loaded = false;
  int Value_Kind = 0;  // 0 Fo, 1 Fc, 2 Coef_Re (Fo - Fc), set by the main program
  int Skipped_Reflection_Lines = 0;  // lines of the reflection file that held no record
  int Num_View_Points = 0;  // points of the last spot build (the drawing sizes its arrays by it)
  Visualiser_Detector_Type Detector{};
};
Visualiser_Job_Data& Visualiser_Job() noexcept;

// ---------------------------------------------------------------------------
// Electron-diffraction planes
// ---------------------------------------------------------------------------

struct ED_Plane_Type {
  float U1_Length = 0.0f;
  float U2_Length = 0.0f;
  float Angle = 0.0f;
  float Ref_Angle = 0.0f;
  Vec3<int> H1{};
  Vec3<int> H2{};
  char Centring = 'P';
  bool Active = false;
  int Spot_U1 = 0;  // 1-based spot number, 0 none
  int Spot_U2 = 0;
  friend bool operator==(const ED_Plane_Type&, const ED_Plane_Type&) = default;
};

struct ED_Plane_Set {
  int Num_Planes = 0;
  std::array<ED_Plane_Type, kMaxPlanes> Plane{};
  std::array<std::string, kMaxPlanes> Label{};  // moves with its plane in the sort
  std::array<Vec3<int>, kMaxPlanes> Zone_Axis{};
  float Camera_Constant = 1.0f;
  float Length_Tolerance = 0.002f;
  float Angular_Tolerance = 0.5f;
  int Max_Unindexed = 0;
};
ED_Plane_Set& ED_Planes() noexcept;

// Reads a planes file held as lines into set (messages to the listing).
void Read_ED_Planes(const std::vector<std::string>& lines, ED_Plane_Set& set);
// Reads the named file; false when it cannot be opened.
bool Read_ED_Planes_File(std::string_view name, ED_Plane_Set& set);

// ---------------------------------------------------------------------------
// Points of the view
// ---------------------------------------------------------------------------

struct Spot_List {
  int Num_Spots = 0;
  std::vector<std::array<float, 5>> Spot_Coords;  // x, y, z, tag, value
  std::vector<bool> Spot_Active;
  std::vector<Vec3<int>> Spot_Hkl;
};
Spot_List& Spots() noexcept;

struct Visualiser_View_Data {
  reflections::Reflection_List_Type View_Reflections{};  // S holds the d-spacing 1/|h|
  std::vector<Vec3<float>> View_Cartesian;
  Mat3<float> Frame_Matrix{};  // frame matrix of the last plane section
  Vec3<int> Index_Min{};
  Vec3<int> Index_Max{};
  Vec3<int> Index_Start{};
  std::array<std::array<float, 12>, kMaxCells> Cell_Axes{};
  std::array<std::array<float, 12>, kMaxCells> Cell_Axes_Work{};
  Mat3<float> View_Matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  float Marker_Length = 0.0f;
};
Visualiser_View_Data& View_Data() noexcept;

void ED_Plane_Nodes(std::array<ED_Plane_Type, kMaxPlanes>& planes, int num_planes, float d_min,
                    const std::optional<Mat3<float>>& view = std::nullopt);
void Plane_Section_Nodes(const Vec3<float>& u1, const Vec3<float>& u2, float d_min);
void Lattice_Nodes_And_Spots(const std::optional<Mat3<float>>& view = std::nullopt);
void Reflection_Index_Ranges();

// ---------------------------------------------------------------------------
// View geometry
// ---------------------------------------------------------------------------

void Angles_To_Spots(const std::optional<Mat3<float>>& view = std::nullopt);
void Cell_Axes_In_View();
Mat3<float> Plane_Frame_Matrix(const Vec3<float>& u1, const Vec3<float>& u2, const cell::Cell_Type& cell);

// ---------------------------------------------------------------------------
// Cell determination
// ---------------------------------------------------------------------------

struct Determined_Cell_Type {
  std::array<float, 6> Conventional{};  // a b c alpha beta gamma
  std::array<float, 6> Niggli{};
  float R_Factor = 0.0f;
  Mat3<float> H_Matrix{};  // index of a Cartesian vector v: H_Matrix * v
  std::string Cell_Type_Text;
};
// The ranked cells of the last successful determination, best first.
std::vector<Determined_Cell_Type>& Determined_Cells() noexcept;

void Determine_Cell_From_Spots(bool& found);
void Classify_Measured_Basis(float l1, float l2, float l3, float angle1, float angle2, float angle3,
                             const Vec3<int>& h1, const Vec3<int>& h2, const Vec3<int>& h3, cell::Cell_Type& cell,
                             Mat3<float>& matrix, bool& ok, std::string& text);

// ---------------------------------------------------------------------------
// Input file
// ---------------------------------------------------------------------------

// Reads Visualiser_Job().Input_File; a failure leaves the job as it was
// before the load with Read_Error set.
void Read_Visualiser_Input();

// The module as at program start (job, planes, spots, view, messages).
void Reset_Visualiser();

namespace detail {
void add_error(std::string_view text);
void add_line(std::string_view text);
}  // namespace detail

}  // namespace tavelox::visualiser

#endif
