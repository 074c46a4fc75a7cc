// Grid and model files for outside viewers: a VTK XML structured grid (.vts,
// raw appended little-endian data), a PDB model of the unit cell's contents
// (.pdb) and binary grid streams (.pgrid / .ggrid). Grids are indexed
// (i, j, k) with i fastest; fractional coordinates of the cell, Cartesian in
// angstrom. Errors: Export_Error / Export_Error_Text, cleared on entry to each
// writer, so the state always tells about the last call.
#ifndef TAVELOX_STRUCTURE_IO_STRUCTURE_IO_EXPORT_H
#define TAVELOX_STRUCTURE_IO_STRUCTURE_IO_EXPORT_H

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::structure_io {

using atoms::Atom_List_Type;
using cell::Cell_Type;

inline thread_local bool Export_Error = false;
// The messages are cut to 132 characters, the width the writers' callers print.
inline thread_local ErrorText Export_Error_Text;
inline constexpr std::size_t kExportErrorLength = 132;

inline void Clear_Error_Export() noexcept { clear_error(Export_Error, Export_Error_Text); }

// A read-only view of a 3-D grid: element (i, j, k) at
// data[i*stride[0] + j*stride[1] + k*stride[2]], so a section of a larger
// array is written in element order without a copy. Extents below 0 count
// as 0. A view whose data is null while it has points is refused by the
// writers with a message.
template <typename T>
struct Grid_View {
  const T* data = nullptr;
  std::array<long long, 3> extent{};
  std::array<long long, 3> stride{};

  // A contiguous grid of nx*ny*nz values, i fastest. When the span holds
  // fewer values than that, the view keeps its extents but no data, so that
  // the writers refuse it rather than read past the span.
  static Grid_View contiguous(std::span<const T> values, long long nx, long long ny, long long nz) noexcept {
    Grid_View g;
    g.extent = {nx < 0 ? 0 : nx, ny < 0 ? 0 : ny, nz < 0 ? 0 : nz};
    g.stride = {1, g.extent[0], g.extent[0] * g.extent[1]};
    const long long n = g.size();
    if (n >= 0 && static_cast<unsigned long long>(n) <= values.size()) g.data = values.data();
    return g;
  }
  // The number of points, -1 when it passes the range of long long.
  long long size() const noexcept {
    long long n = 1;
    for (long long e : extent)
      if (__builtin_mul_overflow(n, e > 0 ? e : 0, &n)) return -1;
    return n;
  }
  const T& at(long long i, long long j, long long k) const noexcept {
    return data[i * stride[0] + j * stride[1] + k * stride[2]];
  }
};

// Every writer clears the error state on entry; it refuses a grid whose
// counts or byte lengths pass the file's 4-byte fields (more than 178,956,970
// points in a .vts file, values of more than 2^31 - 1 bytes in a grid
// stream), and reports a file that cannot be opened, written or put in place.

// File name with trailing blanks removed, then ".vts". The points span the box
// x1..x2, y1..y2, z1..z2 in steps of a 1/n-th, the upper limits excluded.
void Write_Grid_VTS(const Grid_View<float>& Rho, const Cell_Type& Cell, float x1, float x2, float y1, float y2,
                    float z1, float z2, std::string_view Filename);

// File name then ".pdb": one ATOM record for every position of every atom in
// the unit cell, images that differ by a lattice translation counted once.
void Write_PDB_Model(const Cell_Type& Cell, const symmetry::SpaceGroup_Type& SpG, const Atom_List_Type& Atm,
                     std::string_view Filename);

// File name then ".pgrid" when Kind is "P" or "p" (trailing blanks aside),
// otherwise ".ggrid": a 152-byte header (title, sizes, cell), then the values
// as 4-byte (sp) or 8-byte (dp) reals.
void Write_Grid_Stream_sp(const Grid_View<float>& Rho, const Cell_Type& Cell, std::string_view Title,
                          std::string_view Filename, std::string_view Kind);
void Write_Grid_Stream_dp(const Grid_View<double>& Rho, const Cell_Type& Cell, std::string_view Title,
                          std::string_view Filename, std::string_view Kind);

}  // namespace tavelox::structure_io

#endif
