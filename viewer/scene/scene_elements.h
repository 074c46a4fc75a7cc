#ifndef VIEWER_SCENE_SCENE_ELEMENTS_H
#define VIEWER_SCENE_SCENE_ELEMENTS_H
// Default colours and radii of the elements hydrogen to radon, looked up by
// the exact two-character symbol ("O ", "Fe" or "FE"); any other symbol gets
// mid grey (0.5, 0.5, 0.5, 1) and radius 1.

#include <array>
#include <string_view>

namespace zenthrop::viewer {

using Colour = std::array<float, 4>;  // red, green, blue, alpha

Colour Element_Color(std::string_view symbol) noexcept;
float Element_Radius(std::string_view symbol) noexcept;

}  // namespace zenthrop::viewer

#endif
