// Numerical convolution of two peak-profile functions: both are sampled on an
// equidistant power-of-two grid, transformed (split radix), multiplied,
// transformed back, shifted by half a step and normalised to unit area.
// A call that cannot give a finite result reports it through status.
#ifndef TAVELOX_SCATTERING_PROFILE_CONVOLUTION_H
#define TAVELOX_SCATTERING_PROFILE_CONVOLUTION_H

#include <functional>
#include <span>
#include <vector>

namespace tavelox::fft {

// A profile function of the abscissa and a parameter array handed through.
using Profile_Function = std::function<float(float x, std::span<const float> params)>;

struct Sampling_Grid_Type {
  int Npts = 0;
  float Xmin = 0.0f;
  float Xmax = 0.0f;
};

// status values (0 = success)
inline constexpr int kConvolutionBadGrid = 1;    // Npts outside what the routine accepts
inline constexpr int kConvolutionNotFinite = 2;  // zero area, zero-length interval or non-finite samples

// The normalised convolution on the caller's grid; Npts must be a power of
// two from 2 to 2^20. Value k >= 1 belongs to x_k + (Xmin + Xmax)/2, that is to
// x_k itself on a grid symmetric about zero (value 0, not averaged, lies half a
// step further on; the convolution is circular, so both functions should decay
// inside the grid). On failure the result holds zeros (none for Npts < 1).
std::vector<float> Convolve_On_Grid(const Profile_Function& F1, std::span<const float> P1,
                                    const Profile_Function& F2, std::span<const float> P2,
                                    const Sampling_Grid_Type& Sampling, int* status = nullptr);

// The normalised convolution at Npts (>= 1) equidistant points from -a to +a,
// a = Width * P1[0], computed on a power-of-two grid (at most 2^20 points)
// and interpolated onto the points asked for.
std::vector<float> Convolve_By_Width(const Profile_Function& F1, std::span<const float> P1,
                                     const Profile_Function& F2, std::span<const float> P2, float Width, int Npts,
                                     int* status = nullptr);

}  // namespace tavelox::fft

#endif
