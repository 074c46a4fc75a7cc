// Internals shared by the geometry listings and searches: line building with
// the formatted-text layer, translation ranges narrowed to the images that can
// pass the per-axis test, the inversion-operator table and label pieces.
// Not part of the module's contract.
#ifndef TAVELOX_CRYSTAL_GEOMETRY_INTERNAL_H
#define TAVELOX_CRYSTAL_GEOMETRY_INTERNAL_H

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/core_error_state.h"
#include "foundations/core_intrinsics.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::geometry::detail {

// Largest translation range per axis a search accepts: beyond it a distance
// limit far larger than the cell (or a broken cell) would run for ever.
inline constexpr int kMaxTranslationRange = 1000;

inline void put_i(std::string& s, long long v, int w) { s += textio::fmt_i(v, w); }
inline void put_f(std::string& s, float v, int w, int d) { s += textio::fmt_f(v, w, d); }
inline void put_f3(std::string& s, const Vec3<float>& x, int w, int d) {
  for (const float c : x) s += textio::fmt_f(c, w, d);
}
inline void put_line(int unit, std::string_view line) { textio::write_record(unit, line); }
inline void blank_lines(int unit, int n) {
  for (int i = 0; i < n; ++i) textio::write_record(unit, "");
}

// The heading of one atom's block in the distance listings.
inline constexpr std::string_view kDistanceColumns =
    " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.";
inline void distance_block_heading(int unit, float dmax, std::string_view label, const Vec3<float>& x,
                                   std::string_view columns = kDistanceColumns) {
  const std::string rule = "    " + std::string(67, '-');
  blank_lines(unit, 2);
  put_line(unit, rule);
  std::string s = "    Distances less than";
  put_f(s, dmax, 8, 4);
  s += "  to atom: ";
  s += label;
  put_f3(s, x, 8, 4);
  put_line(unit, s);
  put_line(unit, rule);
  blank_lines(unit, 4);
  put_line(unit, columns);
  blank_lines(unit, 2);
}

// The first n characters of a text, blank-padded to n.
inline std::string first_chars(std::string_view s, std::size_t n) { return textio::padded(s, n); }

// Overwrites line from 0-based position pos with text, padding as needed.
inline void overwrite_at(std::string& line, std::size_t pos, std::string_view text) {
  if (line.size() < pos) line.resize(pos, ' ');
  line.resize(pos);
  line += text;
}
inline void pad_to(std::string& line, std::size_t n) {
  if (line.size() < n) line.resize(n, ' ');
}

// A cell a search can work with: finite positive lengths and reciprocal lengths.
inline bool usable_cell(const cell::Cell_Type& cell) noexcept {
  for (int l = 0; l < 3; ++l) {
    if (!(cell.Cell_Lengths[l] > 0.0f) || !std::isfinite(cell.Cell_Lengths[l])) return false;
    if (!(cell.Recip_Lengths[l] > 0.0f) || !std::isfinite(cell.Recip_Lengths[l])) return false;
  }
  return true;
}

// The translation block a search would scan is beyond reason (a limit far
// larger than the cell, or a non-finite one).
inline bool search_too_wide(const cell::Cell_Type& cell, float dmax) noexcept {
  for (int l = 0; l < 3; ++l) {
    const double r = static_cast<double>(dmax) * cell.Recip_Lengths[l];
    if (!(r < kMaxTranslationRange)) return true;
  }
  return false;
}

// The interplanar spacings q and the translation ranges of the distance
// listings; false (with the routine's message) when the limit is too large
// for the cell.
inline bool listing_ranges(const cell::Cell_Type& cell, float dmax, std::string_view routine, Vec3<float>& q,
                           std::array<int, 3>& nrange) {
  for (int l = 0; l < 3; ++l) {
    q[static_cast<std::size_t>(l)] = 1.0f / cell.Recip_Lengths[static_cast<std::size_t>(l)];
    nrange[static_cast<std::size_t>(l)] = tavelox::nint(dmax / cell.Cell_Lengths[static_cast<std::size_t>(l)] + 2.5f);
    if (nrange[static_cast<std::size_t>(l)] > kMaxTranslationRange || search_too_wide(cell, dmax)) {
      set_error(geometry::Geometry_Error, geometry::Geometry_Error_Text,
                " => " + std::string(routine) + ": the distance limit is too large for the cell");
      return false;
    }
  }
  return true;
}

// Lattice translations t along one axis that can bring y + t (+ a centring
// component in [0, 1)) within r of x: every such t, whatever the size of the
// operator image, so no neighbour is missed when an image lies outside the
// cell. The per-axis test is still applied to each candidate, so the range
// only needs to be generous. r is bounded by the callers (kMaxTranslationRange);
// a non-finite coordinate gives an empty range.
inline void narrowed_range(float x, float y, double r, int& lo, int& hi) noexcept {
  const double a = std::ceil(static_cast<double>(x) - static_cast<double>(y) - r) - 2.0;
  const double b = std::floor(static_cast<double>(x) - static_cast<double>(y) + r) + 1.0;
  constexpr double kLimit = 1.0e9;
  if (!(std::fabs(a) < kLimit) || !(std::fabs(b) < kLimit)) {
    lo = 0;
    hi = -1;
    return;
  }
  lo = static_cast<int>(a);
  hi = static_cast<int>(b);
}

// Usable operators: Multiplicity bounded by the operator array.
inline int usable_ops(const symmetry::SpaceGroup_Type& spg, int wanted) noexcept {
  return std::clamp(wanted, 0, static_cast<int>(std::min(spg.Ops.size(), spg.Op_Symbols.size())));
}

// The reduced operators of a centric group are followed by their products
// with the inversion, whether it sits at the origin (Centric_Code 2) or off
// it (Centric_Code 0): the first of those products, that of the identity,
// has the rotation -1. A fixed operator list (Centric_Code left at 0) has
// no such block.
inline bool inversion_products_follow(const symmetry::SpaceGroup_Type& spg) noexcept {
  if (spg.Centric_Code == 2) return true;
  const int r = spg.Num_Reduced_Ops;
  if (spg.Centric_Code != 0 || r < 1 || static_cast<std::size_t>(r) >= spg.Ops.size()) return false;
  const Mat3<int> minus{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  return spg.Ops[static_cast<std::size_t>(r)].Rot == minus;
}

// The operators a listing loops over: the reduced set and, in a centric
// group, the inversion products that follow it.
inline int listing_ops(const symmetry::SpaceGroup_Type& spg) noexcept {
  const int r = std::max(spg.Num_Reduced_Ops, 0);
  return usable_ops(spg, inversion_products_follow(spg) ? 2 * r : r);
}

// Operators r+1..2r of a centric group (its inversion products), two per
// 80-character line; at most 12 lines.
inline void write_inversion_operators(int unit, const symmetry::SpaceGroup_Type& spg, int r) {
  std::array<std::string, 12> lines;
  lines.fill(std::string(80, ' '));
  int current = 0;
  int used = 0;
  const int last = std::min(2 * r, static_cast<int>(spg.Op_Symbols.size()));
  for (int s = r + 1; s <= last && current < 12; ++s) {
    std::string entry = " => SYMM(" + textio::fmt_i(s, 2) +
                        "): " + std::string(spg.Op_Symbols[static_cast<std::size_t>(s - 1)].trimmed());
    std::string& line = lines[static_cast<std::size_t>(current)];
    if (s % 2 == 1) {
      entry.resize(34, ' ');
      line.replace(0, 34, entry);
      used = current + 1;
    } else {
      entry.resize(35, ' ');
      line.replace(35, 35, entry);
      used = current + 1;
      ++current;
    }
  }
  for (int i = 0; i < used; ++i) put_line(unit, lines[static_cast<std::size_t>(i)]);
}

}  // namespace tavelox::geometry::detail

#endif
