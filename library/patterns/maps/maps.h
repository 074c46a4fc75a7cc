// Density-map module: statistics, interpolation, peak search with symmetry,
// isosurfaces, boxes, sections and contour lines of a map Rho(nx, ny, nz) of
// 32-bit reals over one periodic unit cell. Grid point (i, j, k), counted from
// 1, lies at ((i-1)/nx, (j-1)/ny, (k-1)/nz); the first index runs fastest in
// memory. Failures set Maps_Error / Maps_Error_Text. The contouring is the
// published CONREC algorithm (P. Bourke, Byte, June 1987).
#ifndef TAVELOX_PATTERNS_MAPS_MAPS_H
#define TAVELOX_PATTERNS_MAPS_MAPS_H

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::maps {

// ---------------------------------------------------------------------------
// Error state. Calc_Rho_Statistics and Search_Map_Peaks clear it on entry;
// only the statistics set it.
// ---------------------------------------------------------------------------

inline thread_local bool Maps_Error = false;
inline thread_local ErrorText Maps_Error_Text;

inline void Clear_Error_Maps() noexcept { clear_error(Maps_Error, Maps_Error_Text); }

// The module keeps no other state between calls.
inline void Reset_Maps() noexcept { Clear_Error_Maps(); }

// ---------------------------------------------------------------------------
// A map in place: nx * ny * nz values, first index fastest. The extents are
// the array's own, so routines that would take a separate (nx, ny, nz)
// read them from here and cannot be told other sizes. A view
// whose span holds fewer values than its extents describe is empty to every
// routine (statistics: an error).
// ---------------------------------------------------------------------------

template <typename T>
struct Grid3_View {
  std::span<T> values;
  int nx = 0;
  int ny = 0;
  int nz = 0;

  // Number of points, 0 when an extent is not positive.
  std::size_t points() const noexcept {
    if (nx <= 0 || ny <= 0 || nz <= 0) return 0;
    return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
  }
  bool usable() const noexcept { return points() > 0 && values.size() >= points(); }

  // Element (i, j, k), each counted from 1 and inside its extent.
  T& operator()(int i, int j, int k) const noexcept {
    return values[static_cast<std::size_t>(i - 1) +
                  static_cast<std::size_t>(nx) *
                      (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(ny) * static_cast<std::size_t>(k - 1))];
  }
  // Element at periodic indices: any integer stands for its value modulo the extent.
  T& wrapped(int i, int j, int k) const noexcept;
};

using Map_View = Grid3_View<const float>;
using Int_Map_View = Grid3_View<const int>;

// An index taken periodically into 1..n (0 is n, n + 1 is 1).
constexpr int wrap_index(int i, int n) noexcept {
  const int r = (i - 1) % n;
  return (r < 0 ? r + n : r) + 1;
}

template <typename T>
T& Grid3_View<T>::wrapped(int i, int j, int k) const noexcept {
  return (*this)(wrap_index(i, nx), wrap_index(j, ny), wrap_index(k, nz));
}

// Capacity of the isosurface vertex list and of the contour point list; a
// caller's smaller array lowers it.
inline constexpr int kMaps_Max_Points = 150000;

// ---------------------------------------------------------------------------
// Statistics and interpolation
// ---------------------------------------------------------------------------

// Largest, smallest and mean value and standard deviation of the map. The
// sums are taken in double and sigma = sqrt(max(variance, 0)), so a spread as
// small as 1e-3 is kept. A zero extent: "Some dimension on Rho is zero", the
// outputs unchanged.
void Calc_Rho_Statistics(const Map_View& Rho, float& maximum, float& minimum, float& mean, float& sigma) noexcept;

// (1 - t) a + t b.
float Interpolate_Linear(float t, float a, float b) noexcept;
// fab is the value at offset a along the first axis and b along the second.
float Interpolate_Bilinear(float t, float u, float f00, float f01, float f10, float f11) noexcept;
// fabc at offsets a, b, c along the three axes (the third varies fastest in
// the argument order).
float Interpolate_Trilinear(float t, float u, float w, float f000, float f001, float f010, float f011, float f100,
                            float f101, float f110, float f111) noexcept;

// ---------------------------------------------------------------------------
// Peak search. The peak array has 4 or more rows and one column per peak:
// peaks(0..2, n) the fractional position in [0, 1) inside the asymmetric
// unit, peaks(3, n) the density at the grid point, rows past 3 set to 0. The
// count is the number wanted on entry (capped by the columns of the array,
// none when it has fewer than 4 rows) and the number found on exit.
// ---------------------------------------------------------------------------

void Search_Map_Peaks(const Map_View& Rho, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
                      int& npeaks, Matrix<float>& peaks, std::optional<bool> abs_code = std::nullopt);

// The least-squares offset of the local maximum at (i, j, k) of an integer
// map, as a fractional position reduced into [0, 1) (coordinates within 0.001
// of 0 or 1 become 0). Offsets beyond one step or a singular fit give the grid
// point itself.
Vec3<float> Refine_Peak_Position(const Int_Map_View& map, int i, int j, int k) noexcept;

// Moves point (x, y, z, density) into the asymmetric unit and appends it as
// column npeaks unless it lies within 0.25 (Cartesian) of the nearest lattice
// image of a symmetry equivalent of a listed peak; npeaks grows by 1 when it
// is appended. A full array appends nothing.
void Add_Unique_Peak(const std::array<float, 4>& point, const symmetry::SpaceGroup_Type& SpG,
                     const cell::Cell_Type& Cell, int& npeaks, Matrix<float>& peaks) noexcept;

// ---------------------------------------------------------------------------
// Isosurfaces. Corners 1..8 of a cube at (0,0,0) (1,0,0) (1,1,0) (0,1,0)
// (0,0,1) (1,0,1) (1,1,1) (0,1,1); edges 1..12 join 1-2 2-3 4-3 1-4 5-6 6-7
// 8-7 5-8 1-5 2-6 4-8 3-7. Configuration bit b is set when corner b+1 is
// inside (value >= level).
//
// Case table row c: number of groups, kind, then the cut edges, one vertex
// each (edge midpoints), 0 after the last. Kinds: 1 triangle (3 vertices),
// 2 quadrilateral (4), 3 triangle + quadrilateral of one pentagon or of two
// pieces (7), 4 two triangles + quadrilateral (10), 5 quadrilaterals that
// together cover one hexagon (4), 6 triangle + quadrilateral of one pentagon
// (7). Rows 0..127 use kinds 1..6, rows 128..255 triangles only; row c and
// row 255 - c cut the same edges. Every polygon runs counter-clockwise seen
// from outside, that is its normal points from the row's inside corners out.
// Faces with two diagonal inside corners are split the same way in every
// cube, the two corners of the diagonal through the face's lowest corner cut
// off, so neighbouring cubes and complementary rows meet without holes. That
// needs up to six triangles in one cube, hence 18 places for edges.
// ---------------------------------------------------------------------------

inline constexpr int kCase_Table_Width = 20;
using Case_Table_Row = std::array<int, kCase_Table_Width>;

extern const std::array<Case_Table_Row, 256> Isosurface_Case_Table;

// The table is constant data; kept for the callers that fill it before use.
void Init_Isosurface_Table() noexcept;

// Vertices of the surfaces of the levels, in the order given, into the
// 4-row array vertices (x, y, z not reduced into the cell, and the kind of
// the vertex's group), counts[l] vertices for level l. Option "TR"/"tr" in its
// first two characters: triangles only. limits: (x1, x2, y1, y2, z1, z2),
// default the cell; steps: grid steps per cube, default 1. The capacity is the
// smaller of 150000 and the array's columns; a group that does not fit is
// dropped. A configuration read from its complement's row has its polygons
// written in reverse, so every normal points out of the dense region.
// placement: each vertex at its edge's midpoint (the default), or where the
// linear interpolation between the edge's two corner values reaches the
// level (the smooth surface whose area converges with the grid; a shared
// edge gets the same point from every cube around it).
enum class Iso_Vertex_Placement { Edge_Midpoint, Level_Crossing };
void Calc_Isosurface(const Map_View& Rho, int nlevels, std::span<const float> levels, std::string_view option,
                     std::span<int> counts, Matrix<float>& vertices,
                     const std::optional<std::array<float, 6>>& limits = std::nullopt,
                     const std::optional<Vec3<int>>& steps = std::nullopt,
                     Iso_Vertex_Placement placement = Iso_Vertex_Placement::Edge_Midpoint);

// Configuration index of eight corner flags (non-zero = inside), folded into
// the upper half (triangles) or the lower half.
int Cube_Case_Index(const std::array<int, 8>& corners, bool triangles) noexcept;
// Flag of corner b+1 = bit b of the index (0..255); the eighth is index / 128.
std::array<int, 8> Cube_Case_Corners(int index) noexcept;
// Midpoint of edge 1..12; other numbers give (0, 0, 0).
Vec3<float> Cube_Edge_Midpoint(int edge) noexcept;
// The point of edge 1..12 where the linear interpolation between its corner
// values reaches the level, measured from its first corner; corner values
// within 1e-5 of each other give the midpoint; other numbers give (0, 0, 0).
Vec3<float> Cube_Edge_Level_Point(int edge, float level, const std::array<float, 8>& values) noexcept;

// ---------------------------------------------------------------------------
// Boxes, sections and contour lines
// ---------------------------------------------------------------------------

// The map on the closed grid of (nx+1)(ny+1)(nz+1) points over the box
// (x1, x2, y1, y2, z1, z2), first index fastest; box is resized to fit.
// Limits are expected within -1..2; coordinates outside are clamped to the cell.
void Resample_Map_Box(const Map_View& Rho, const std::array<float, 6>& limits, std::vector<float>& box);

// A p1 x p2 section: axis 1 a z plane (first axis x, second y), 2 an x plane
// (y, z), 3 a y plane (z, x); plane 1..n (n + 1 is plane 1); rect (u1, w1, u2,
// w2). section(i, j), from 0, is sample i+1 along the first axis and j+1 along
// the second; a smaller array is resized to p1 x p2. Another axis code, or a
// count below 2, leaves the section zero.
void Calc_Map_Section(const Map_View& Rho, int axis, int plane, const std::array<float, 4>& rect, int p1, int p2,
                      Matrix<float>& section);

// CONREC contour segments of d(i - ilb, j - jlb), i = ilb..iub, j = jlb..jub,
// at the column coordinates x[i - ilb], row coordinates y[j - jlb] and the nc
// ascending levels. Each segment appends two columns (x, y, level number 1..nc)
// to the 3-row array segs after the first npoints; the capacity is the
// smaller of 150000 and the array's columns, later segments are dropped.
void Calc_Contour_Segments(const Matrix<float>& d, int ilb, int iub, int jlb, int jub, std::span<const float> x,
                           std::span<const float> y, std::span<const float> levels, int nc, int& npoints,
                           Matrix<float>& segs) noexcept;

// (h[p2] c[p1] - h[p1] c[p2]) / (h[p2] - h[p1]): where the linear
// interpolation of h between points p1 and p2 is zero.
float Level_Crossing_Coordinate(int p1, int p2, std::span<const float> h, std::span<const float> c) noexcept;

}  // namespace tavelox::maps

#endif
