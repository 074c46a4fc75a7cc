// Density-map isosurfaces: the grid is walked cube by cube and each cube's
// configuration of inside corners (value >= level) selects a case-table row
// whose polygons join the cut edges, at their midpoints or where the density
// crosses the level along them. The vertex list has a fixed capacity; what
// does not fit is dropped without an error.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundations/core_intrinsics.h"
#include "patterns/maps/maps.h"

namespace tavelox::maps {

namespace {

// Each pair starts at the corner with the lower coordinate along the edge. Cubes that share an
// edge therefore interpolate it in the same direction, from the same two values in the same order.
constexpr std::array<std::array<int, 2>, 12> kEdgeCorners = {
    {{1, 2}, {2, 3}, {4, 3}, {1, 4}, {5, 6}, {6, 7}, {8, 7}, {5, 8}, {1, 5}, {2, 6}, {4, 8}, {3, 7}}};
// Entry b belongs to corner b+1, the same order as the bits built by face in Calc_Isosurface and
// the values given to Cube_Edge_Level_Point. Changing one order alone would join the wrong edges.
constexpr std::array<Vec3<float>, 8> kCornerOffsets = {
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

// Vertices per group of each kind (index 0 unused).
constexpr std::array<int, 7> kGroupSize = {0, 3, 4, 7, 10, 4, 7};
// The polygons inside a group of each kind, as (first vertex, size) pairs.
struct Piece {
  // Slot counted from 0 within the group, not within the table row.
  int first;
  int size;
};
// The sizes in a row must add up to kGroupSize of the same kind: 3 + 3 + 4 = 10 for kind 4. Unused
// pieces have size 0 and emit nothing.
constexpr std::array<std::array<Piece, 3>, 7> kGroupPieces = {{{},
                                                              {{{0, 3}, {0, 0}, {0, 0}}},
                                                              {{{0, 4}, {0, 0}, {0, 0}}},
                                                              {{{0, 3}, {3, 4}, {0, 0}}},
                                                              {{{0, 3}, {3, 3}, {6, 4}}},
                                                              {{{0, 4}, {0, 0}, {0, 0}}},
                                                              {{{0, 3}, {3, 4}, {0, 0}}}}};

// Mixed case such as "Tr" does not match and selects the lower-half rows.
bool triangles_option(std::string_view option) noexcept {
  if (option.size() < 2) return false;
  return (option[0] == 'T' && option[1] == 'R') || (option[0] == 't' && option[1] == 'r');
}

}  // namespace

// Only corner 2 inside gives bit 1, index 2; with triangles this becomes 253. The caller compares
// the result with its unfolded index to learn whether the complement's row was taken.
int Cube_Case_Index(const std::array<int, 8>& corners, bool triangles) noexcept {
  int index = 0;
  for (std::size_t b = 0; b < 8; ++b)
    if (corners[b] != 0) index |= 1 << b;
  // Subtracting from 255 flips all eight bits, so inside and outside swap while the cut edges stay
  // the same.
  if (triangles && index < 128) index = 255 - index;
  if (!triangles && index >= 128) index = 255 - index;
  return index;
}

std::array<int, 8> Cube_Case_Corners(int index) noexcept {
  std::array<int, 8> c{};
  for (std::size_t b = 0; b < 7; ++b) c[b] = (index >> b) & 1;
  c[7] = index / 128;  // as the bit for 0..255
  return c;
}

// Edge 3 joins corners 4 (0,1,0) and 3 (1,1,0), which gives (0.5, 1, 0).
Vec3<float> Cube_Edge_Midpoint(int edge) noexcept {
  if (edge < 1 || edge > 12) return {};
  const auto& e = kEdgeCorners[static_cast<std::size_t>(edge - 1)];
  const Vec3<float>& a = kCornerOffsets[static_cast<std::size_t>(e[0] - 1)];
  const Vec3<float>& b = kCornerOffsets[static_cast<std::size_t>(e[1] - 1)];
  return {(a[0] + b[0]) / 2.0f, (a[1] + b[1]) / 2.0f, (a[2] + b[2]) / 2.0f};
}

// With level 2 and corner values 1 and 5, t = (2 - 1) / 4 = 0.25; with 5 and 1 it is -3 / -4 =
// 0.75. On a cut edge the level lies between the values, so t stays within 0..1. On other edges it
// may fall outside, but the table rows do not name those.
Vec3<float> Cube_Edge_Level_Point(int edge, float level, const std::array<float, 8>& values) noexcept {
  if (edge < 1 || edge > 12) return {};
  const auto& e = kEdgeCorners[static_cast<std::size_t>(edge - 1)];
  const float v1 = values[static_cast<std::size_t>(e[0] - 1)];
  const float v2 = values[static_cast<std::size_t>(e[1] - 1)];
  // From the first corner whichever corner holds the smaller value: the
  // crossing of the linear interpolation along the edge.
  const float t = std::fabs(v2 - v1) <= 1.0e-5f ? 0.5f : (level - v1) / (v2 - v1);
  const Vec3<float>& a = kCornerOffsets[static_cast<std::size_t>(e[0] - 1)];
  const Vec3<float>& b = kCornerOffsets[static_cast<std::size_t>(e[1] - 1)];
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

void Calc_Isosurface(const Map_View& Rho, int nlevels, std::span<const float> levels, std::string_view option,
                     std::span<int> counts, Matrix<float>& vertices, const std::optional<std::array<float, 6>>& limits,
                     const std::optional<Vec3<int>>& steps, Iso_Vertex_Placement placement) {
  Init_Isosurface_Table();
  const bool crossing = placement == Iso_Vertex_Placement::Level_Crossing;
  const bool triangles = triangles_option(option);
  // Cleared before the early return, so an unusable map or an empty level list reports zero
  // vertices.
  std::fill(counts.begin(), counts.end(), 0);
  const int nlev = std::min({nlevels, static_cast<int>(levels.size()), static_cast<int>(counts.size())});
  if (nlev <= 0 || !Rho.usable()) return;
  // The minimum is taken before the cast, so a very wide array cannot overflow int. With capacity
  // 0 every group is dropped and the counts stay 0.
  const int capacity =
      vertices.rows() < 4 ? 0 : static_cast<int>(std::min<std::size_t>(vertices.cols(), kMaps_Max_Points));

  const std::array<int, 3> n{Rho.nx, Rho.ny, Rho.nz};
  std::array<int, 3> s{1, 1, 1};
  // A step below 1 would divide by zero or walk backwards in the cube count below.
  if (steps)
    for (std::size_t a = 0; a < 3; ++a) s[a] = std::max(1, (*steps)[a]);
  std::array<int, 3> start{};
  std::array<int, 3> ncubes{};
  for (std::size_t a = 0; a < 3; ++a) {
    float lo = 0.0f;
    float hi = 1.0f;
    if (limits) {
      lo = std::min((*limits)[2 * a], (*limits)[2 * a + 1]);
      hi = std::max((*limits)[2 * a], (*limits)[2 * a + 1]);
    }
    // Indices count from 1, so the limit lo itself lies at nint(lo * n) + 1 and the walk starts
    // two points below it. For n = 10, step 1 and the default limits, cubes start at -1..11, 13 in
    // all, and span -0.2 to 1.1.
    const int i1 = nint(lo * static_cast<float>(n[a])) - 1;
    const int i2 = nint(hi * static_cast<float>(n[a])) + 1;
    start[a] = i1;
    ncubes[a] = std::max(0, (i2 - i1 + s[a]) / s[a]);
  }

  // Edge midpoints in units of the grid step of each axis.
  std::array<Vec3<float>, 13> mid{};
  // Entry 0 stays (0, 0, 0), so edge numbers index the array directly.
  for (int e = 1; e <= 12; ++e) mid[static_cast<std::size_t>(e)] = Cube_Edge_Midpoint(e);
  std::array<Vec3<float>, 13> cut{};

  // Wrapped grid index (from 0) of the lower and upper corner of every cube, per axis.
  std::array<std::vector<std::size_t>, 3> lower_at;
  std::array<std::vector<std::size_t>, 3> upper_at;
  // Only the lookup into the map is wrapped; positions are later computed from the unwrapped
  // index. With n = 10 the cube starting at -1 reads offsets 8 and 9.
  for (std::size_t a = 0; a < 3; ++a) {
    for (int c = 0; c < ncubes[a]; ++c) {
      const int i = start[a] + c * s[a];
      lower_at[a].push_back(static_cast<std::size_t>(wrap_index(i, n[a]) - 1));
      upper_at[a].push_back(static_cast<std::size_t>(wrap_index(i + s[a], n[a]) - 1));
    }
  }
  const auto sx = static_cast<std::size_t>(n[0]);
  const auto sxy = sx * static_cast<std::size_t>(n[1]);
  // One flag per grid point, rebuilt for each level, so all cubes around a point agree on whether
  // it is inside.
  std::vector<std::uint8_t> in(Rho.points());

  int written = 0;
  for (int l = 0; l < nlev; ++l) {
    const float level = levels[static_cast<std::size_t>(l)];
    for (std::size_t p = 0; p < in.size(); ++p) in[p] = Rho.values[p] >= level ? 1 : 0;
    for (int ci = 0; ci < ncubes[0]; ++ci) {
      const int i = start[0] + ci * s[0];
      const std::size_t x0 = lower_at[0][static_cast<std::size_t>(ci)];
      const std::size_t x1 = upper_at[0][static_cast<std::size_t>(ci)];
      for (int cj = 0; cj < ncubes[1]; ++cj) {
        const int j = start[1] + cj * s[1];
        // y offsets are already multiplied by the row length and z offsets by the plane size, so a
        // corner's position in the map is a plain sum.
        const std::size_t y0 = lower_at[1][static_cast<std::size_t>(cj)] * sx;
        const std::size_t y1 = upper_at[1][static_cast<std::size_t>(cj)] * sx;
        // corners 1..4 (bits 0..3) of a plane at offset z of the cube column
        auto face = [&](std::size_t z) {
          return static_cast<int>(in[x0 + y0 + z] | (in[x1 + y0 + z] << 1) | (in[x1 + y1 + z] << 2) |
                                  (in[x0 + y1 + z] << 3));
        };
        for (int ck = 0; ck < ncubes[2]; ++ck) {
          const int k = start[2] + ck * s[2];
          // The lower face fills bits 0..3 and the upper face bits 4..7. If only the upper corner
          // at x1, y0 is inside, face gives 2 and raw is 32, which is corner 6.
          const int raw = face(lower_at[2][static_cast<std::size_t>(ck)] * sxy) |
                          (face(upper_at[2][static_cast<std::size_t>(ck)] * sxy) << 4);
          // A cube wholly inside or outside cuts no edge.
          if (raw == 0 || raw == 255) continue;
          const std::array<int, 8> inside = Cube_Case_Corners(raw);
          const int index = Cube_Case_Index(inside, triangles);
          // A row drawn for the complement of this cube runs the other way.
          const bool reversed = index != raw;
          const Case_Table_Row& row = Isosurface_Case_Table[static_cast<std::size_t>(index)];
          const int groups = row[0];
          const int kind = row[1];
          if (groups <= 0 || kind < 1 || kind > 6) continue;
          // Offsets of the cut points along the edges of this cube.
          if (crossing) {
            const std::size_t z0 = lower_at[2][static_cast<std::size_t>(ck)] * sxy;
            const std::size_t z1 = upper_at[2][static_cast<std::size_t>(ck)] * sxy;
            // Listed as corners 1..8, matching the bits of raw.
            const std::array<float, 8> value = {Rho.values[x0 + y0 + z0], Rho.values[x1 + y0 + z0],
                                                Rho.values[x1 + y1 + z0], Rho.values[x0 + y1 + z0],
                                                Rho.values[x0 + y0 + z1], Rho.values[x1 + y0 + z1],
                                                Rho.values[x1 + y1 + z1], Rho.values[x0 + y1 + z1]};
            for (int e = 1; e <= 12; ++e) cut[static_cast<std::size_t>(e)] = Cube_Edge_Level_Point(e, level, value);
          }
          const int size = kGroupSize[static_cast<std::size_t>(kind)];
          for (int g = 0; g < groups; ++g) {
            // The row's first two entries are the group count and kind. Six triangles end exactly
            // at 2 + 6 * 3 = 20, the row width.
            const int base = 2 + g * size;
            if (base + size > kCase_Table_Width) break;
            // Groups are written whole or not at all. The break leaves only this cube, so a later,
            // smaller group can still use the remaining columns.
            if (written + size > capacity) break;
            for (const Piece& piece : kGroupPieces[static_cast<std::size_t>(kind)]) {
              for (int q = 0; q < piece.size; ++q) {
                // Reversal happens within a piece: first 3, size 4 reads slots 6, 5, 4, 3. The
                // pieces keep their places, so a reader can split a group by its kind alone.
                const int slot = reversed ? piece.first + piece.size - 1 - q : piece.first + q;
                const int e = row[static_cast<std::size_t>(base + slot)];
                const std::size_t edge = static_cast<std::size_t>(std::clamp(e, 0, 12));
                const Vec3<float>& m = crossing ? cut[edge] : mid[edge];
                const auto col = static_cast<std::size_t>(written);
                // The offset m is a fraction of the cube, hence the factor s. For n = 10, s = 2, i
                // = 3 and m = 0.5 the coordinate is 0.2 + 0.1 = 0.3.
                vertices(0, col) = static_cast<float>(i - 1) / static_cast<float>(n[0]) +
                                   m[0] * static_cast<float>(s[0]) / static_cast<float>(n[0]);
                vertices(1, col) = static_cast<float>(j - 1) / static_cast<float>(n[1]) +
                                   m[1] * static_cast<float>(s[1]) / static_cast<float>(n[1]);
                vertices(2, col) = static_cast<float>(k - 1) / static_cast<float>(n[2]) +
                                   m[2] * static_cast<float>(s[2]) / static_cast<float>(n[2]);
                vertices(3, col) = static_cast<float>(kind);
                ++written;
                // Counts vertices, not polygons. Levels share one list, so a level's first column
                // is the sum of the counts before it.
                ++counts[static_cast<std::size_t>(l)];
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace tavelox::maps
