// The calculator's geometry menu: the current cell (typed, or adopted once
// from the loaded structure), directions and angles, zone axes, change of
// basis, the Euler frame Rz(phi)Ry(theta)Rz(chi), and the indexing of crystal
// edges and faces from their measured angles over the short primitive vectors
// of one lattice plane. Angstrom and degrees, single precision.
#ifndef TOOLS_CALCULATOR_CALCULATOR_GEOMETRY_H
#define TOOLS_CALCULATOR_CALCULATOR_GEOMETRY_H

#include <optional>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_matrix.h"

namespace tavelox::calculator {

// ---------------------------------------------------------------------------
// The current cell: program-lifetime state of the geometry screens
// ---------------------------------------------------------------------------

struct Geometry_State {
  cell::Cell_Type Current_Cell{};
  bool Cell_Given = false;
  char Cartesian_Frame_Choice = 'A';
};
Geometry_State& Geometry();
void Reset_Geometry_State() noexcept;

// Copies the loaded structure's cell into the current cell when a structure
// is loaded and no cell has been given yet (once per run).
void Adopt_Loaded_Cell(bool structure_loaded, const cell::Cell_Type& loaded_cell);

void Geometry_Menu();
void Cell_Entry_Screen();
void Zone_Axis_Screen();
void Direct_Angle_Screen();
void Reciprocal_Angle_Screen();
void Reciprocal_Direct_Angle_Screen();
void Direct_To_Unit_Reciprocal_Screen();
void Reciprocal_To_Unit_Direct_Screen();
void Basis_Change_Screen();
void Zone_Planes_Angles_Screen();
void Trapezoid_Edges_Screen();
void Planes_At_Zone_Axis_Screen();
void Euler_Frame_Screen();
// Reached by no menu.
void Polygon_Edges_Screen();

// ---------------------------------------------------------------------------
// Pieces the screens are built from (public so that tests reach them)
// ---------------------------------------------------------------------------

// Columns u, v, w of Rz(phi) Ry(theta) Rz(chi).
Mat3<float> Euler_Frame(float chi, float phi, float theta) noexcept;

// The zone-plane box search: bounds from dmin, and the refusal of boxes
// beyond kMaxZoneTriples triples.
inline constexpr double kMaxZoneTriples = 1.0e8;
struct Zone_Box {
  int Na = 0, Nb = 0, Nc = 0;
  double Triples = 0.0;
};
Zone_Box Zone_Search_Box(const cell::Cell_Type& cell, float dmin) noexcept;
// The smallest d-spacing (to 4 decimals, rounded up) whose box stays within
// kMaxZoneTriples triples.
float Smallest_Zone_Dmin(const cell::Cell_Type& cell) noexcept;

struct Zone_Plane {
  Vec3<int> Hkl{};
  float Angle = 0.0f;  // 180 minus the angle between the normals
};
std::vector<Zone_Plane> Planes_At_Zone_Axis(const cell::Cell_Type& cell, const Vec3<int>& plane,
                                            const Vec3<int>& zone, float ang1, float ang2, float dmin);

// The primitive vectors of one lattice plane. Direct lattice when direct,
// else reciprocal.
struct Plane_Vector_List_Type {
  int Count = 0;
  std::vector<float> Lengths;
  std::vector<Vec3<int>> Indices;
  std::vector<Vec3<float>> Cartesian;
};

float Angle_Of_Cartesian_Vectors(const Vec3<float>& x, float lx, const Vec3<float>& y, float ly) noexcept;
Mat3<float> Plane_Cartesian_Frame(const Vec3<float>& a1, const Vec3<float>& a2, const cell::Cell_Type& cell,
                                  bool direct) noexcept;
void Plane_Lattice_Vectors(const Vec3<int>& a1, const Vec3<int>& a2, float limit, const cell::Cell_Type& cell,
                           Plane_Vector_List_Type& list, bool direct);

// The number of index pairs (i, j) Plane_Lattice_Vectors visits for this
// basis and limit (infinite for a limit that bounds nothing). The screens
// refuse more than kMaxPlaneCandidates.
inline constexpr double kMaxPlaneCandidates = 1.0e6;
double Plane_Candidate_Count(const Vec3<int>& a1, const Vec3<int>& a2, float limit, const cell::Cell_Type& cell,
                             bool direct) noexcept;

// Every pair (i, j), i < j, 0-based, in the order the screens examine them.
// The screens that examine every pair refuse a list of more than
// kMaxPairedVectors vectors (some 4.5 million pairs).
inline constexpr int kMaxPairedVectors = 3000;
std::vector<std::pair<int, int>> Plane_Vector_Pairs(int count);

// The angular tolerance rule: unreadable gives 1, anything below 1 is 1.
float Tolerance_From_Answer(const std::optional<float>& answer) noexcept;

// The trapezoid search on one list. Rows of the best solution: the two
// vectors (0-based list numbers) and the calculated angle of obs1..obs4.
struct Edge_Pair {
  int First = 0, Second = 0;
  float Angle = 0.0f;
  int Observed = 0;  // 1-based number of the observed angle matched
};
// A search records at most kMaxEdgeRecords matched pairs, and the trapezoid
// search pairs at most kMaxEdgeCombinations of its first and third angles'
// records; past either the search stops with Too_Many set (a tolerance
// that every pair fits, over a long list).
inline constexpr std::size_t kMaxEdgeRecords = 1000000;
inline constexpr double kMaxEdgeCombinations = 1.0e9;
struct Trapezoid_Result {
  std::vector<Edge_Pair> Pairs;
  bool Too_Many = false;
  int Solutions = 0;
  int Best = 0;
  float Best_R = 999999.0f;
  int Equivalent = 0;
  std::array<std::array<int, 2>, 4> Rows{};
  std::array<float, 4> Calculated{};
};
Trapezoid_Result Trapezoid_Search(const Plane_Vector_List_Type& list, const std::array<float, 4>& obs, float tol,
                                  std::vector<std::string>* block_lines = nullptr);

// The polygon search: records of matched pairs (each pair once) and closed
// chains of n records, each record sharing an edge with the next and the
// last joining back to the first edge.
struct Polygon_Result {
  std::vector<Edge_Pair> Pairs;
  bool Too_Many = false;
  std::vector<std::vector<int>> Solutions;  // 0-based record numbers
};
inline constexpr std::size_t kMaxPolygonSolutions = 200;
Polygon_Result Polygon_Search(const Plane_Vector_List_Type& list, const std::vector<float>& obs, float tol);

}  // namespace tavelox::calculator

#endif
