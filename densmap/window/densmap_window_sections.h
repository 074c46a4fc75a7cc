// The plane of a grid layer of the current view. A layer of a cell whose
// plotted axes are not perpendicular to one another is drawn in an
// orthonormal frame of its own plane: u is the Cartesian axis of the plot's
// first direction projected into the plane, v = n x u, n the plane's normal
// (along the reciprocal vector of the view axis). Where the layer is a
// Cartesian coordinate plane the frame is that plane's two Cartesian axes.
#ifndef DENSMAP_WINDOW_DENSMAP_WINDOW_SECTIONS_H
#define DENSMAP_WINDOW_DENSMAP_WINDOW_SECTIONS_H

#include <array>

#include "densmap/window/densmap_window.h"

namespace densmap::window {

struct Layer_Plane_Frame {
  Vec3<float> u{}, v{}, n{};  // Cartesian unit vectors
  float depth = 0;            // distance of the plane from the origin along n, angstrom
};

// The plane of grid layer `layer` (1 = Sect_Wmin) of the current view axis.
Layer_Plane_Frame Layer_Plane(int layer) noexcept;
// Plot position of a fractional point (its Cartesian position on u and v).
std::array<float, 2> Layer_Plot_Position(const Layer_Plane_Frame& p, const Vec3<float>& frac) noexcept;
// Cartesian point of the plane at a plot position.
Vec3<float> Layer_Plane_Point(const Layer_Plane_Frame& p, float u, float v) noexcept;

}  // namespace densmap::window

#endif  // DENSMAP_WINDOW_DENSMAP_WINDOW_SECTIONS_H
